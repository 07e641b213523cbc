// Stand-in, on loopback, for Apple's sign-in authorization page, the backend's sign-in
// callback function and the service's static site, so the program signs in and checks for
// updates on the local stack with no account anywhere.
//
//   GET  /health              200 "ok" once listening
//   GET  /auth/authorize      checks the authorization request as Apple would and answers
//                             with a redirect to the callback carrying an identity token for
//                             a test Apple ID (the request's "login_hint" names its subject)
//   GET|POST /appleAuthCallback  what the backend does with Apple's answer: redirects to the
//                             application's URL scheme with the identity token and the state
//   GET  /version.json        the version document, offering a release newer than any build
//                             of the program, so a DJ trying it on the local stack sees the
//                             update banner
//   GET  /privacy.html, /terms.html, /support.html, /download.html   the site's pages
//
// The identity token is an unsigned JWT whose "nonce" is the hashed nonce of the request;
// the Authentication emulator accepts such tokens for signInWithIdp with apple.com.
// Usage: node server.js <port>   (VELMOR_URL_SCHEME overrides the scheme "velmordjhost")
'use strict';

const http = require('http');
const crypto = require('crypto');
const { URL, URLSearchParams } = require('url');

const port = Number(process.argv[2] || 8095);
const host = '127.0.0.1';
const scheme = process.env.VELMOR_URL_SCHEME || 'velmordjhost';
const callbackPath = '/appleAuthCallback';
const defaultSubject = 'velmor-devstack-apple-user';
const maxBody = 64 * 1024;

function base64Url(value) {
  return Buffer.from(value).toString('base64').replace(/=+$/, '').replace(/\+/g, '-').replace(/\//g, '_');
}

function appleIdToken(clientId, subject, hashedNonce) {
  const now = Math.floor(Date.now() / 1000);
  const header = { alg: 'none', typ: 'JWT' };
  const payload = {
    iss: 'https://appleid.apple.com',
    aud: clientId,
    sub: subject,
    iat: now,
    exp: now + 600,
    nonce: hashedNonce,
    nonce_supported: true,
    email: `${subject.replace(/[^A-Za-z0-9._-]/g, '')}@privaterelay.example.test`,
    email_verified: true,
    is_private_email: true,
  };
  return `${base64Url(JSON.stringify(header))}.${base64Url(JSON.stringify(payload))}.`;
}

function send(res, status, body, headers = {}) {
  res.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8', 'Cache-Control': 'no-store', ...headers });
  res.end(body);
}

// The newest release as the site announces it. The notes hold characters that would mean
// something as markup: the program shows them as they are.
function versionDocument() {
  return JSON.stringify({
    latestVersion: '1.1.0',
    downloadURL: `http://${host}:${port}/download.html`,
    releaseNotes: [
      'What changed in 1.1.0:',
      '',
      '• Several music folders scan into one library.',
      '• The account page deletes every event with all its requests.',
      '• Release notes like these are shown *exactly* as written, [brackets] and <tags> included.',
    ].join('\n'),
    minimumVersion: '1.0.0',
    releaseDate: '2025-06-01',
  });
}

const sitePages = {
  '/privacy.html': 'Privacy Policy',
  '/terms.html': 'Terms of Service',
  '/support.html': 'Support',
  '/download.html': 'Download Velmor DJ Host',
};

function page(res, title) {
  send(res, 200, `<!doctype html><html><head><meta charset="utf-8"><title>${title}</title></head>` +
    `<body><h1>${title}</h1><p>Local stand-in of the Velmor DJ Host site.</p></body></html>\n`,
  { 'Content-Type': 'text/html; charset=utf-8' });
}

// The program's request exactly as Apple requires it; anything else is refused as Apple
// would refuse it, so a wrong request fails here and not only against the real page.
function checkAuthorization(params, ownCallback) {
  const expected = {
    response_type: 'code id_token',
    response_mode: 'form_post',
    scope: 'name email',
  };
  if (!params.get('client_id')) return 'missing client_id';
  if (params.get('redirect_uri') !== ownCallback) return 'redirect_uri is not the registered callback';
  for (const [name, value] of Object.entries(expected)) {
    if (params.get(name) !== value) return `${name} must be "${value}"`;
  }
  if (!params.get('state')) return 'missing state';
  if (!/^[0-9a-f]{64}$/.test(params.get('nonce') || '')) return 'nonce must be a SHA-256 in lower-case hex';
  return null;
}

function authorize(req, res, url) {
  const ownCallback = `http://${host}:${port}${callbackPath}`;
  const problem = checkAuthorization(url.searchParams, ownCallback);
  if (problem) return send(res, 400, `invalid_request: ${problem}\n`);
  const subject = url.searchParams.get('login_hint') || defaultSubject;
  if (!/^[A-Za-z0-9._-]{1,128}$/.test(subject)) return send(res, 400, 'invalid_request: login_hint\n');
  const answer = new URLSearchParams({
    state: url.searchParams.get('state'),
    code: crypto.randomBytes(16).toString('hex'),
    id_token: appleIdToken(url.searchParams.get('client_id'), subject, url.searchParams.get('nonce')),
  });
  // Apple posts the answer to the callback; a redirect carrying the same fields lets a
  // browser (or a test) follow it without a page.
  send(res, 302, '', { Location: `${ownCallback}?${answer}` });
}

function callback(req, res, url) {
  const finish = (params) => {
    const token = params.get('id_token');
    const state = params.get('state');
    if (!token || !state) return send(res, 400, 'missing id_token or state\n');
    const target = new URLSearchParams({ id_token: token, state });
    send(res, 302, '', { Location: `${scheme}://auth/callback?${target}` });
  };
  if (req.method === 'GET') return finish(url.searchParams);
  let body = '';
  req.setEncoding('utf8');
  req.on('data', (chunk) => {
    body += chunk;
    if (body.length > maxBody) req.destroy();
  });
  req.on('end', () => finish(new URLSearchParams(body)));
}

const server = http.createServer((req, res) => {
  const url = new URL(req.url, `http://${host}:${port}`);
  // Only the path is logged: the query carries tokens.
  console.log(`${req.method} ${url.pathname}`);
  if (req.method === 'GET' && url.pathname === '/health') return send(res, 200, 'ok\n');
  if (req.method === 'GET' && url.pathname === '/auth/authorize') return authorize(req, res, url);
  if ((req.method === 'GET' || req.method === 'POST') && url.pathname === callbackPath) return callback(req, res, url);
  if (req.method === 'GET' && url.pathname === '/version.json') {
    return send(res, 200, versionDocument(), { 'Content-Type': 'application/json' });
  }
  if (req.method === 'GET' && sitePages[url.pathname]) return page(res, sitePages[url.pathname]);
  send(res, 404, 'not found\n');
});

server.listen(port, host, () => {
  console.log(`sign-in stand-in listening on http://${host}:${port} (scheme ${scheme})`);
});
