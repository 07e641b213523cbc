// Stand-in, on loopback, for the music services the playlist readers talk to, so the
// program imports playlists on the local stack with no account anywhere, and so the tests
// can make each service answer the way they need:
//
//   GET  /health                                  200 "ok" once listening
//   GET  /musicToken                              the music-token service: {"token": ...}
//   GET  /v1/catalog/<storefront>/playlists/<id>  the Apple Music catalog (developer token as
//   GET  /v1/catalog/<storefront>/playlists/<id>/tracks?offset=N   bearer), with page links
//   POST /api/token                               Spotify's accounts service: the
//                                                 client-credentials grant
//   GET  /v1/playlists/<id>                       Spotify's Web API (access token as bearer),
//   GET  /v1/playlists/<id>/tracks?offset=N&limit=M  with page links
//
// Fixture playlists: Apple Music "pl.velmor-wedding-250" and Spotify "velmorWedding250"
// (250 entries over three pages, a relative and an absolute next link, two-artist tracks,
// tracks without artwork or album, non-Latin titles; the Spotify one also lists deleted
// entries and local files), Apple Music "pl.velmor-no-tracks" (no tracks relationship),
// and generated ones of any size: "pl.velmor-generated-<n>" and "velmorGenerated<n>".
//
// Tests: a path that starts with "/t/<test id>" is served the same way, scoped to that
// test: the test's script (PUT /_control/<test id>/script with {"rules": [...]}) may answer
// any request in its own way, and every request is recorded for the test to read back
// (GET /_control/<test id>/requests; DELETE /_control/<test id> forgets both). A rule:
//   {"method": "GET", "path": "/v1/playlists/x/tracks", "queryContains": "offset=200",
//    "times": 1,                       how many requests it answers (default: all)
//    "status": 500, "headers": {...}, "body": "text" | "json": {...} | "bodyBase64": "...",
//    "action": "drop"                  close the connection without an answer
//            | "drop-mid-body"         send the status line and part of the body, then close
//            | "stall"                 answer nothing and keep the connection open
//    "delayMs": 200}                   wait before answering
// The server also listens on 127.0.0.2 (when it can): "another host" for tests that check
// that nothing is sent there; what arrives there is recorded the same way.
//
// Usage: node server.js <port>. The accounts service accepts only the client id and
// secret of VELMOR_SPOTIFY_CLIENT_ID and VELMOR_SPOTIFY_CLIENT_SECRET. Only methods and
// paths are logged, never a header or a token.
'use strict';

const http = require('http');
const crypto = require('crypto');
const { URL } = require('url');

const port = Number(process.argv[2] || 8090);
const hosts = ['127.0.0.1', '127.0.0.2'];
const clientId = process.env.VELMOR_SPOTIFY_CLIENT_ID || '';
const clientSecret = process.env.VELMOR_SPOTIFY_CLIENT_SECRET || '';
const maxBody = 64 * 1024;
const pageSize = 100;

// ---------------------------------------------------------------------------------------
// Fixtures

const nonLatin = [
  ['夜に駆ける', 'YOASOBI'],
  ['Кукушка', 'Кино'],
  ["Σ' αγαπώ", 'Νίκος Βέρτης'],
  ['사랑은 늘 도망가', '임영웅'],
  ['Ça plane pour moi', 'Plastic Bertrand'],
  ['Tú me dejaste de querer', 'C. Tangana'],
  ['Nuit de folie', 'Début de Soirée'],
  ['ゆめいっぱい', '関ゆみ子'],
];

// The wedding playlist's entry i (0-based): a track, or a deleted or local entry.
function weddingEntry(i) {
  const n = i + 1;
  const [title, artist] =
    i % 25 === 3 ? nonLatin[(i / 25) % nonLatin.length | 0] : [`Wedding Song ${String(n).padStart(3, '0')}`, `Band ${(i % 40) + 1}`];
  return {
    id: `wed${String(n).padStart(4, '0')}`,
    title,
    artists: i % 10 === 5 ? [artist, 'Featured Singer'] : [artist],
    album: i % 11 === 7 ? null : `Album ${(i % 30) + 1}`,
    artwork: i % 7 !== 2,
    deleted: i === 17 || i === 150,
    local: i === 42 || i === 201,
  };
}

function generatedEntry(i) {
  const n = i + 1;
  return {
    id: `gen${String(n).padStart(6, '0')}`,
    title: `Generated Song ${n}`,
    artists: [`Generated Artist ${(i % 97) + 1}`],
    album: `Generated Album ${(i % 50) + 1}`,
    artwork: true,
    deleted: false,
    local: false,
  };
}

// A playlist by id: its name, description, size and entries.
function playlist(service, id) {
  const wedding = service === 'apple' ? 'pl.velmor-wedding-250' : 'velmorWedding250';
  if (id === wedding) {
    return { name: 'Wedding Reception — Velmor', description: 'Dinner, first dance and the party after.', size: 250, entry: weddingEntry };
  }
  if (service === 'apple' && id === 'pl.velmor-no-tracks') {
    return { name: 'Empty Set', description: null, size: 0, entry: null, noTracks: true };
  }
  const generated = (service === 'apple' ? /^pl\.velmor-generated-(\d{1,6})$/ : /^velmorGenerated(\d{1,6})$/).exec(id);
  if (generated) {
    return { name: `Generated ${generated[1]}`, description: null, size: Number(generated[1]), entry: generatedEntry };
  }
  return null;
}

function appleTrack(entry) {
  const attributes = { name: entry.title, artistName: entry.artists.join(' & '), durationInMillis: 215000 };
  if (entry.album) attributes.albumName = entry.album;
  if (entry.artwork) attributes.artwork = { width: 3000, height: 3000, url: `https://is1-ssl.mzstatic.example/image/${entry.id}/{w}x{h}bb.jpg` };
  return { id: `1${entry.id.replace(/\D/g, '')}`, type: 'songs', href: `/v1/catalog/us/songs/${entry.id}`, attributes };
}

function spotifyItem(entry) {
  if (entry.deleted) return { added_at: '2024-05-01T12:00:00Z', is_local: false, track: null };
  const track = {
    id: entry.local ? null : `${entry.id}${'x'.repeat(15)}`.slice(0, 22),
    name: entry.title,
    type: 'track',
    is_local: entry.local,
    duration_ms: 215000,
    artists: entry.artists.map((name) => ({ id: entry.local ? null : `artist${name.length}`, name, type: 'artist' })),
    album: {
      id: entry.local ? null : `album${entry.id}`,
      name: entry.local ? '' : entry.album || '',
      images: entry.artwork && !entry.local ? [{ url: `https://i.scdn.example/image/${entry.id}`, height: 640, width: 640 }, { url: `https://i.scdn.example/image/${entry.id}/300`, height: 300, width: 300 }] : [],
    },
  };
  return { added_at: '2024-05-01T12:00:00Z', is_local: entry.local, track };
}

function entries(list, offset, limit) {
  const out = [];
  for (let i = offset; i < Math.min(list.size, offset + limit); i += 1) out.push(list.entry(i));
  return out;
}

// ---------------------------------------------------------------------------------------
// Tokens issued by the token service and the accounts service

const musicTokens = new Set();
const accessTokens = new Set();

function newToken(kind) {
  return `${kind}-${crypto.randomBytes(18).toString('base64url')}`;
}

function bearer(req) {
  const value = req.headers.authorization || '';
  return value.startsWith('Bearer ') ? value.slice(7) : null;
}

// ---------------------------------------------------------------------------------------
// Tests' scripts and records

const scripts = new Map(); // test id -> rules
const records = new Map(); // test id -> requests received

function matches(rule, req, path, query) {
  if (rule.method && rule.method !== req.method) return false;
  if (rule.path && rule.path !== path) return false;
  if (rule.queryContains && !query.includes(rule.queryContains)) return false;
  return rule.times === undefined || rule.times > 0;
}

function scripted(testId, req, path, query) {
  const rules = scripts.get(testId) || [];
  const rule = rules.find((r) => matches(r, req, path, query));
  if (rule && rule.times !== undefined) rule.times -= 1;
  return rule;
}

function answerByRule(rule, req, res) {
  const act = () => {
    if (rule.action === 'drop') return req.socket.destroy();
    if (rule.action === 'stall') return undefined;
    let body = '';
    if (rule.json !== undefined) body = JSON.stringify(rule.json);
    else if (rule.bodyBase64 !== undefined) body = Buffer.from(rule.bodyBase64, 'base64');
    else if (rule.body !== undefined) body = String(rule.body);
    const headers = { 'Content-Type': rule.json !== undefined ? 'application/json; charset=utf-8' : 'text/plain; charset=utf-8', ...(rule.headers || {}) };
    if (rule.action === 'drop-mid-body') {
      res.writeHead(rule.status || 200, { ...headers, 'Content-Length': String(Buffer.byteLength(body) + 1000) });
      res.write(body);
      return setTimeout(() => req.socket.destroy(), 20);
    }
    res.writeHead(rule.status || 200, headers);
    return res.end(body);
  };
  if (rule.delayMs) setTimeout(act, rule.delayMs);
  else act();
}

function control(req, res, path, body) {
  const m = /^\/_control\/([A-Za-z0-9_-]{1,80})(\/script|\/requests)?$/.exec(path);
  if (!m) return json(res, 404, { error: 'not found' });
  const [, testId, what] = m;
  if (req.method === 'PUT' && what === '/script') {
    let parsed;
    try {
      parsed = JSON.parse(body);
    } catch (e) {
      return json(res, 400, { error: 'script is not JSON' });
    }
    scripts.set(testId, Array.isArray(parsed.rules) ? parsed.rules : []);
    return json(res, 200, { ok: true });
  }
  if (req.method === 'GET' && what === '/requests') return json(res, 200, { requests: records.get(testId) || [] });
  if (req.method === 'DELETE' && !what) {
    scripts.delete(testId);
    records.delete(testId);
    return json(res, 200, { ok: true });
  }
  return json(res, 405, { error: 'method not allowed' });
}

// ---------------------------------------------------------------------------------------
// The services

function json(res, status, value, headers = {}) {
  res.writeHead(status, { 'Content-Type': 'application/json; charset=utf-8', 'Cache-Control': 'no-store', ...headers });
  res.end(JSON.stringify(value));
}

function musicToken(req, res) {
  const token = newToken('devstack-music');
  musicTokens.add(token);
  json(res, 200, { token });
}

function appleCatalog(req, res, ctx, m) {
  if (!musicTokens.has(bearer(req))) return json(res, 401, { errors: [{ status: '401', title: 'Unauthorized' }] });
  const [, storefront, id, tracksPath] = m;
  const list = playlist('apple', decodeURIComponent(id));
  if (!list) return json(res, 404, { errors: [{ status: '404', title: 'Resource Not Found' }] });
  const base = `/v1/catalog/${storefront}/playlists/${id}`;
  // The first page's link is relative, as the catalog writes them; the second's absolute.
  const linkTo = (offset) =>
    offset >= list.size ? undefined : offset === pageSize ? `${ctx.prefix}${base}/tracks?offset=${offset}` : `${ctx.origin}${ctx.prefix}${base}/tracks?offset=${offset}`;
  if (tracksPath) {
    const offset = Number(ctx.url.searchParams.get('offset') || 0);
    const page = { data: entries(list, offset, pageSize).map(appleTrack) };
    const next = linkTo(offset + pageSize);
    if (next) page.next = next;
    return json(res, 200, page);
  }
  const limit = Math.min(Number(ctx.url.searchParams.get('limit[tracks]') || pageSize), 300);
  const attributes = { name: list.name, playParams: { id, kind: 'playlist' }, curatorName: 'Velmor' };
  if (list.description) attributes.description = { standard: list.description, short: list.description.slice(0, 20) };
  const resource = { id, type: 'playlists', href: base, attributes };
  if (!list.noTracks) {
    const tracks = { href: `${base}/tracks`, data: entries(list, 0, limit).map(appleTrack), meta: { total: list.size } };
    const next = linkTo(limit);
    if (next) tracks.next = next;
    resource.relationships = { tracks, curator: { href: `${base}/curator`, data: [] } };
  }
  return json(res, 200, { data: [resource] });
}

function spotifyToken(req, res, ctx, body) {
  const expected = `Basic ${Buffer.from(`${clientId}:${clientSecret}`, 'utf8').toString('base64')}`;
  if (!clientId || !clientSecret || req.headers.authorization !== expected) {
    return json(res, 400, { error: 'invalid_client', error_description: 'Invalid client' });
  }
  if (!(req.headers['content-type'] || '').startsWith('application/x-www-form-urlencoded') || body !== 'grant_type=client_credentials') {
    return json(res, 400, { error: 'unsupported_grant_type', error_description: 'grant_type parameter is missing' });
  }
  const token = newToken('devstack-spotify');
  accessTokens.add(token);
  return json(res, 200, { access_token: token, token_type: 'Bearer', expires_in: 3600 });
}

function spotifyApi(req, res, ctx, m) {
  if (!accessTokens.has(bearer(req))) return json(res, 401, { error: { status: 401, message: 'Invalid access token' } });
  const [, id, tracksPath] = m;
  const list = playlist('spotify', decodeURIComponent(id));
  if (!list) return json(res, 404, { error: { status: 404, message: 'Resource not found' } });
  const limit = Math.max(1, Math.min(Number(ctx.url.searchParams.get('limit') || pageSize), 100));
  const base = `/v1/playlists/${id}/tracks`;
  // The first page's link is absolute, as the Web API writes them; the second's relative.
  const linkTo = (offset) =>
    offset >= list.size ? null : offset === 2 * limit ? `${ctx.prefix}${base}?offset=${offset}&limit=${limit}` : `${ctx.origin}${ctx.prefix}${base}?offset=${offset}&limit=${limit}`;
  const page = (offset) => ({
    href: `${ctx.origin}${ctx.prefix}${base}?offset=${offset}&limit=${limit}`,
    items: entries(list, offset, limit).map(spotifyItem),
    limit,
    next: linkTo(offset + limit),
    offset,
    previous: offset > 0 ? `${ctx.origin}${ctx.prefix}${base}?offset=${Math.max(0, offset - limit)}&limit=${limit}` : null,
    total: list.size,
  });
  if (tracksPath) return json(res, 200, page(Number(ctx.url.searchParams.get('offset') || 0)));
  return json(res, 200, {
    id,
    name: list.name,
    description: list.description,
    public: true,
    owner: { id: 'velmor', display_name: 'Velmor' },
    images: [],
    tracks: page(0),
  });
}

function serve(req, res, ctx, body) {
  const { path } = ctx;
  if (req.method === 'GET' && path === '/health') return res.end('ok\n');
  if (req.method === 'GET' && path === '/musicToken') return musicToken(req, res);
  if (req.method === 'POST' && path === '/api/token') return spotifyToken(req, res, ctx, body);
  let m = /^\/v1\/catalog\/([^/]+)\/playlists\/([^/]+)(\/tracks)?$/.exec(path);
  if (req.method === 'GET' && m) return appleCatalog(req, res, ctx, m);
  m = /^\/v1\/playlists\/([^/]+)(\/tracks)?$/.exec(path);
  if (req.method === 'GET' && m) return spotifyApi(req, res, ctx, m);
  return json(res, 404, { error: 'not found' });
}

function handle(req, res, body) {
  const url = new URL(req.url, 'http://stand-in');
  console.log(`${req.method} ${url.pathname}`);
  if (url.pathname.startsWith('/_control/')) return control(req, res, url.pathname, body);

  const scoped = /^\/t\/([A-Za-z0-9_-]{1,80})(\/.*)?$/.exec(url.pathname);
  const testId = scoped ? scoped[1] : null;
  const path = scoped ? scoped[2] || '/' : url.pathname;
  const query = url.search.replace(/^\?/, '');
  const ctx = { url, path, prefix: scoped ? `/t/${testId}` : '', origin: `http://${req.headers.host}` };
  if (testId) {
    if (!records.has(testId)) records.set(testId, []);
    const target = req.url.slice(ctx.prefix.length);
    records.get(testId).push({
      method: req.method,
      target,
      version: req.httpVersion,
      headers: req.rawHeaders.reduce((pairs, v, i) => (i % 2 ? pairs : [...pairs, [v, req.rawHeaders[i + 1]]]), []),
      body,
      host: req.socket.localAddress,
    });
    const rule = scripted(testId, req, path, query);
    if (rule) return answerByRule(rule, req, res);
  }
  return serve(req, res, ctx, body);
}

function listener(req, res) {
  let body = '';
  req.setEncoding('utf8');
  req.on('data', (chunk) => {
    body += chunk;
    if (body.length > maxBody) req.destroy();
  });
  req.on('end', () => handle(req, res, body));
}

for (const host of hosts) {
  const server = http.createServer(listener);
  server.on('error', (error) => {
    if (host === hosts[0]) throw error;
    console.log(`not listening on ${host}: ${error.code}`);
  });
  server.listen(port, host, () => console.log(`music services stand-in listening on http://${host}:${port}`));
}
