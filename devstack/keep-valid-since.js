'use strict';

// Gives the accounts the Authentication emulator just imported their own "validSince"
// again. The emulator's import stamps every account with the time of the import, so a
// session remembered from an earlier run would count as revoked by whoever checks
// revocation (the callable's stand-in does). The kept value is the account's own, so a
// session revoked before the stop stays revoked; an account that was never revoked has
// none, and is valid since it was made.
//
// Usage: node keep-valid-since.js <export folder of --import> <emulator port> <project id>

const fs = require('fs');
const http = require('http');
const path = require('path');

const [folder, port, projectId] = process.argv.slice(2);

// In seconds since the epoch, as the emulator keeps it; nothing for an account without
// either time.
function validSince(account) {
    if (/^\d+$/.test(String(account.validSince || ''))) return String(account.validSince);
    if (/^\d+$/.test(String(account.createdAt || ''))) return String(Math.floor(Number(account.createdAt) / 1000));
    return null;
}

function update(localId, since) {
    const body = JSON.stringify({ localId, validSince: since });
    return new Promise((resolve, reject) => {
        const request = http.request({
            host: '127.0.0.1',
            port: Number(port),
            method: 'POST',
            path: `/identitytoolkit.googleapis.com/v1/projects/${projectId}/accounts:update`,
            // The emulator's owner credential: only it may set validSince.
            headers: { Authorization: 'Bearer owner', 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(body) },
            timeout: 10000,
        }, (response) => {
            response.resume();
            response.on('end', () => (response.statusCode === 200 ? resolve()
                : reject(new Error(`account update answered ${response.statusCode}`))));
        });
        request.on('timeout', () => request.destroy(new Error('account update timed out')));
        request.on('error', reject);
        request.end(body);
    });
}

async function main() {
    const metadata = JSON.parse(fs.readFileSync(path.join(folder, 'firebase-export-metadata.json'), 'utf8'));
    if (!metadata.auth) return;
    const file = path.join(folder, metadata.auth.path, 'accounts.json');
    if (!fs.existsSync(file)) return;
    const users = JSON.parse(fs.readFileSync(file, 'utf8')).users || [];
    let kept = 0;
    for (const user of users) {
        const since = validSince(user);
        if (!user.localId || since === null) continue;
        await update(user.localId, since);
        kept += 1;
    }
    console.log(`🔑 the sign-ins of ${kept} kept accounts stay valid`);
}

main().catch((error) => {
    console.error(`❌ the kept accounts' sign-ins could not be restored: ${error.message}`);
    process.exit(1);
});
