'use strict';

// Stand-in for the backend's callable "submitRequest", served by the Functions emulator of
// the local service stack. It does what the backend does for the host program: it checks
// the caller, validates the payload, stores the request document in the event's
// "requests" collection and answers in the callable protocol.
//
// Device id: the payload carries none, so the host sends its installation's device id in
// the request header "X-Velmor-Device-Id"; it is stored as "createdByDevice" (the host
// reads its request back by it). Without the header the field is left out.
//
// Test control: a document "standin/submitRequest/errors/<eventId>" makes every call for
// that event answer with an error instead of writing anything. Its fields:
//   "status"  canonical status name ("RESOURCE_EXHAUSTED") or code ("resource-exhausted")
//   "message" the error's message (a rate-limit default when missing)
//   "details" optional text handed back as the error's details
//   "count"   optional: answer with the error this many times, then normally again
// Event ids are unique per test, so tests sharing the stack's database never meet.
// A document "standin/submitRequest/errors/user-<uid>" does the same for every call of that
// signed-in user (for an event whose id a test cannot know in advance: one a run creates).
//
// Test record: every call with a valid payload is noted as a document of
// "standin/submitRequest/calls/<eventId>/received" with "receivedAtMs" (when the call
// arrived, milliseconds since the epoch), its "title" and its "outcome" ("stored", or the
// error code it was answered with), so tests can measure a caller's pacing from this side.

const { onCall, HttpsError } = require('firebase-functions/v2/https');
const { initializeApp } = require('firebase-admin/app');
const { getAuth } = require('firebase-admin/auth');
const { getFirestore, FieldValue } = require('firebase-admin/firestore');

initializeApp();

const DEVICE_HEADER = 'x-velmor-device-id';
const PAYLOAD_KEYS = ['eventId', 'title', 'artist', 'notes', 'artworkURL', 'isPlaylistImport'];
const ERROR_CODES = new Set([
    'cancelled', 'unknown', 'invalid-argument', 'deadline-exceeded', 'not-found', 'already-exists',
    'permission-denied', 'resource-exhausted', 'failed-precondition', 'aborted', 'out-of-range',
    'unimplemented', 'internal', 'unavailable', 'data-loss', 'unauthenticated',
]);
const RATE_LIMIT_MESSAGE = 'Too many requests. Please wait a moment before submitting another song.';

// The emulator decodes the bearer token without checking it (a garbage token still gives a
// request.auth), so the token is verified here against the Authentication emulator.
async function verifyCaller(request) {
    if (!request.auth?.uid) {
        throw new HttpsError('unauthenticated', 'The request requires a signed-in user.');
    }
    const header = request.rawRequest.get('authorization') || '';
    const match = /^Bearer\s+(\S+)$/i.exec(header);
    try {
        const decoded = await getAuth().verifyIdToken(match ? match[1] : '', true);
        if (decoded.uid !== request.auth.uid) throw new Error('token subject mismatch');
    } catch (error) {
        throw new HttpsError('unauthenticated', 'The ID token is not valid.');
    }
}

function isText(value) {
    return typeof value === 'string';
}

function validatePayload(data) {
    if (data === null || typeof data !== 'object' || Array.isArray(data)) {
        throw new HttpsError('invalid-argument', 'The request must be an object.');
    }
    const keys = Object.keys(data);
    const missing = PAYLOAD_KEYS.filter((key) => !keys.includes(key));
    const extra = keys.filter((key) => !PAYLOAD_KEYS.includes(key));
    if (missing.length || extra.length) {
        const parts = [];
        if (missing.length) parts.push(`missing ${missing.join(', ')}`);
        if (extra.length) parts.push(`unexpected ${extra.join(', ')}`);
        throw new HttpsError('invalid-argument', `Invalid request keys: ${parts.join('; ')}.`);
    }
    // The event id becomes a path segment: refuse anything that would name another path.
    if (!isText(data.eventId) || data.eventId === '' || data.eventId.includes('/') ||
        data.eventId === '.' || data.eventId === '..' || /^__.*__$/.test(data.eventId)) {
        throw new HttpsError('invalid-argument', 'eventId must be an event code.');
    }
    if (!isText(data.title)) throw new HttpsError('invalid-argument', 'title must be text.');
    if (!isText(data.artist)) throw new HttpsError('invalid-argument', 'artist must be text.');
    if (data.notes !== null && !isText(data.notes)) {
        throw new HttpsError('invalid-argument', 'notes must be text or null.');
    }
    if (data.artworkURL !== null && !isText(data.artworkURL)) {
        throw new HttpsError('invalid-argument', 'artworkURL must be text or null.');
    }
    if (typeof data.isPlaylistImport !== 'boolean') {
        throw new HttpsError('invalid-argument', 'isPlaylistImport must be a boolean.');
    }
    return data;
}

function errorCode(status) {
    const code = String(status || '').toLowerCase().replace(/_/g, '-');
    return ERROR_CODES.has(code) ? code : 'internal';
}

// Answers with the error a test stored for this event, or else for this caller, if any.
async function injectedError(db, eventId, uid) {
    await injectedErrorOf(db, eventId);
    await injectedErrorOf(db, 'user-' + uid);
}

async function injectedErrorOf(db, key) {
    const ref = db.collection('standin').doc('submitRequest').collection('errors').doc(key);
    const injected = await db.runTransaction(async (transaction) => {
        const snapshot = await transaction.get(ref);
        if (!snapshot.exists) return null;
        const fields = snapshot.data();
        if (typeof fields.count === 'number') {
            if (fields.count <= 0) return null;
            transaction.update(ref, { count: fields.count - 1 });
        }
        return fields;
    });
    if (!injected) return;
    const code = errorCode(injected.status);
    const message = isText(injected.message) ? injected.message
        : code === 'resource-exhausted' ? RATE_LIMIT_MESSAGE : code;
    throw new HttpsError(code, message, isText(injected.details) ? injected.details : undefined);
}

function deviceId(rawRequest) {
    const value = (rawRequest.get(DEVICE_HEADER) || '').trim();
    return value !== '' && value.length <= 128 ? value : null;
}

async function recordCall(db, eventId, receivedAtMs, title, outcome) {
    try {
        await db.collection('standin').doc('submitRequest').collection('calls').doc(eventId)
            .collection('received').add({ receivedAtMs, title, outcome });
    } catch (error) {
        // The record serves tests only; the call's own answer stands.
    }
}

exports.submitRequest = onCall({ region: 'us-central1' }, async (request) => {
    const receivedAtMs = Date.now();
    await verifyCaller(request);
    const data = validatePayload(request.data);
    const db = getFirestore();
    let outcome = 'stored';
    try {
        return await storeRequest(db, request, data);
    } catch (error) {
        outcome = error instanceof HttpsError ? error.code : 'internal';
        throw error;
    } finally {
        await recordCall(db, data.eventId, receivedAtMs, data.title, outcome);
    }
});

async function storeRequest(db, request, data) {
    await injectedError(db, data.eventId, request.auth.uid);

    const document = {
        title: data.title,
        artist: data.artist,
        createdAt: FieldValue.serverTimestamp(),
        likeCount: 0,
        dislikeCount: 0,
        score: 0,
        isPlaylistImport: data.isPlaylistImport,
    };
    if (data.notes !== null) document.notes = data.notes;
    if (data.artworkURL !== null) document.artworkURL = data.artworkURL;
    const device = deviceId(request.rawRequest);
    if (device) document.createdByDevice = device;

    const stored = await db.collection('events').doc(data.eventId).collection('requests').add(document);
    return { requestId: stored.id };
}
