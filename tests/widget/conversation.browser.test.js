// The conversation in chromium against the fixture assistant service: the
// streamed reader on a real Fetch body, the fallback, the widget page in
// native mode with a relaying bridge, attachments through the file dialog and
// voice messages from a fake microphone.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { serve, testPage, widgetPage } = require('./lib/browser.js');
const { startAssistant, event } = require('./fixtures/assistant/server.js');
const { launchWithMicrophone, relayBridge } = require('./fixtures/assistant/browser.js');

let browser, server, svc, defaults;
test.before(async () => {
  svc = await startAssistant();
  defaults = { ...svc.routes };
  browser = await launchWithMicrophone();
  const opts = { apiUrl: svc.url, apiKey: svc.key };
  server = await serve({
    '/chat.html': testPage(opts),
    '/native.html': () => widgetPage(server.widgetSource, { apiUrl: svc.url, apiKey: svc.key }),
  });
});
test.after(async () => { await browser?.close(); await server?.close(); await svc?.close(); });
test.beforeEach(() => { svc.requests.length = 0; svc.memory = []; svc.routes = { ...defaults }; });
const route = (key, fn) => { svc.routes = { ...svc.routes, [key]: fn }; };

async function openChat(pathname, { bridge } = {}) {
  const context = await browser.newContext({ viewport: { width: 900, height: 700 } });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  const calls = bridge ? await relayBridge(page, bridge) : null;
  await page.goto(server.url + pathname);
  await page.waitForSelector('#zundrel-helm');
  await page.evaluate(() => ZundrelWidget.open());
  await page.waitForSelector('#zd-input');
  return { page, calls, errors };
}
const answers = (page) => page.$$eval('.zd-msg-bot:not(.zd-msg-loading) .zd-resp-text', (els) => els.map((e) => e.textContent));
const users = (page) => page.$$eval('.zd-msg-user .zd-msg-bubble', (els) => els.map((e) => e.textContent));
const waitAnswers = (page, n) => page.waitForFunction((k) => document.querySelectorAll('.zd-msg-bot:not(.zd-msg-loading) .zd-resp-text').length >= k, n);

test('typed send: labels reach the loader as the stream goes, then the answer; CRLF, split characters, last line', async () => {
  let release;
  const held = new Promise((r) => { release = r; });
  const tail = Buffer.from(event({ status: 'synthesizer' }, '\r\n') + 'data: {"done":true,"response":"Total : 12 500 € ✅"}');
  const cut = tail.indexOf(Buffer.from('€')) + 1;
  route('POST /api/chat/stream', () => ({
    chunks: [event({ status: 'executor', detail: 'REPORT/SALES_INVOICE' }), { until: held }, tail.subarray(0, cut), tail.subarray(cut)],
  }));
  const { page, errors } = await openChat('/chat.html');
  await page.fill('#zd-input', 'chiffre du mois');
  await page.press('#zd-input', 'Enter');
  assert.equal(await page.inputValue('#zd-input'), '');
  await page.waitForFunction(() => document.querySelector('.zd-shimmer-text')?.textContent === 'Analyse des factures...');
  assert.equal(await page.$eval('.zd-shimmer-text', (e) => e.style.opacity), '1');
  release();
  await waitAnswers(page, 1);
  assert.deepEqual(await answers(page), ['Total : 12 500 € ✅']);
  assert.deepEqual(await users(page), ['chiffre du mois']);
  assert.equal(await page.$('.zd-msg-loading'), null);
  const [req] = svc.byPath('/api/chat/stream');
  assert.equal(req.body, '{"message":"chiffre du mois","user_id":"default"}');
  assert.equal(svc.byPath('/api/chat').length, 0);
  assert.ok(svc.preflights > 0, 'a cross-origin page asks first');
  assert.deepEqual(errors, []);
  await page.context().close();
});

test('Shift+Enter inserts a line break; the text is sent with it; a 500 stream falls back to the chat', async () => {
  route('POST /api/chat/stream', () => ({ status: 500, body: 'boom' }));
  route('POST /api/chat', (req) => ({ status: 500, json: { error: 'chat: ' + req.json.message } }));
  const { page } = await openChat('/chat.html');
  await page.type('#zd-input', 'ligne 1');
  await page.keyboard.press('Shift+Enter');
  await page.type('#zd-input', 'ligne 2');
  assert.equal(await page.inputValue('#zd-input'), 'ligne 1\nligne 2');
  assert.equal(svc.requests.filter((r) => r.path.startsWith('/api/chat')).length, 0, 'Shift+Enter sends nothing');
  await page.click('#zd-send');
  await waitAnswers(page, 1);
  assert.deepEqual(await answers(page), ['chat: ligne 1\nligne 2']);
  assert.deepEqual(svc.requests.map((r) => r.path), ['/api/memory', '/api/chat/stream', '/api/chat']);
  await page.context().close();
});

test('widget page in native mode: history through http_get, chat and feedback through http_post, no labels', async () => {
  svc.memory = [{ role: 'user', content: 'hier' }, { role: 'assistant', content: 'vu\n/feedback id1 up' }];
  route('POST /api/chat', (req) => ({ json: { response: 'Voici ![graphe](data:image/png;base64,iVBORw0KGgo=) et [faux](javascript:alert(1))\n\n[BTN:Détails]' } }));
  const { page, calls, errors } = await openChat('/native.html', { bridge: {} });
  await page.waitForSelector('.zd-history-sep');
  await page.fill('#zd-input', 'graphe');
  await page.click('#zd-send');
  await waitAnswers(page, 2);
  assert.equal(await page.$eval('.zd-shimmer-text', (e) => e.textContent).catch(() => null), null, 'loader removed');
  const last = '.zd-msg:not(.zd-msg-history) .zd-resp-text';
  const html = await page.$eval(last, (e) => e.innerHTML);
  assert.match(html, /<img src="data:image\/png;base64,iVBORw0KGgo=" alt="graphe"/);
  assert.match(html, /\[faux\]\(javascript:alert\(1\)\)/);
  assert.equal(await page.$$eval(last + ' a', (a) => a.length), 0);
  // The page's policy drops style attributes; the picture's style is applied anyway.
  assert.equal(await page.$eval(last + ' img', (e) => getComputedStyle(e).maxWidth), '300px');
  await page.click('.zd-suggestion-btn >> nth=-1');
  assert.equal(await page.inputValue('#zd-input'), 'Détails');
  await page.click('.zd-msg:last-child .zd-fb-down');
  await page.waitForFunction(() => document.querySelector('.zd-msg:last-child .zd-fb-down').style.opacity === '1');

  const names = calls.map((c) => c[0]);
  assert.deepEqual(names.filter((n) => n.startsWith('http_')), ['http_get', 'http_post', 'http_post']);
  const post = calls.find((c) => c[0] === 'http_post')[1];
  assert.deepEqual(post, { url: svc.url + '/api/chat', headers: { 'Content-Type': 'application/json', 'X-API-Key': svc.key }, body: '{"message":"graphe","user_id":"default"}' });
  await new Promise((r) => setTimeout(r, 50));
  assert.deepEqual(svc.requests.map((r) => r.path), ['/api/memory', '/api/chat', '/api/feedback']);
  assert.equal(svc.requests[2].json.rating, 'down');
  assert.equal(await page.$eval('.zd-msg-history.zd-msg-bot .zd-resp-text', (e) => e.innerHTML), '<p>vu</p>');
  assert.deepEqual(errors, []);
  await page.context().close();
});

test('attachment: the file dialog offers the listed types, a cancel does nothing, a file is analysed', async () => {
  route('POST /api/analyze-doc', (req) => ({ json: { response: 'Reçu ' + req.parts.map((p) => p.name + '=' + (p.filename || p.value)).join(', ') } }));
  const { page } = await openChat('/native.html', { bridge: {} });
  let chooser = await Promise.all([page.waitForEvent('filechooser'), page.click('#zd-attach')]).then(([c]) => c);
  assert.equal(chooser.isMultiple(), false);
  assert.equal(await chooser.element().evaluate((e) => e.accept), '.pdf,.png,.jpg,.jpeg,.xlsx,.csv,.docx,.odt,.txt,.epub');
  await chooser.setFiles([]);
  await new Promise((r) => setTimeout(r, 100));
  assert.equal(await page.$('.zd-msg:not(.zd-msg-history)'), null);
  assert.equal(svc.byPath('/api/analyze-doc').length, 0);

  chooser = await Promise.all([page.waitForEvent('filechooser'), page.click('#zd-attach')]).then(([c]) => c);
  await chooser.setFiles({ name: 'relevé été.csv', mimeType: 'text/csv', buffer: Buffer.from('a;b\n1;2\n') });
  await waitAnswers(page, 1);
  assert.deepEqual(await users(page), ['📎 relevé été.csv']);
  assert.deepEqual(await answers(page), ['Reçu file=relevé été.csv, user_id=default']);
  const [req] = svc.byPath('/api/analyze-doc');
  assert.equal(req.key, svc.key);
  assert.match(req.headers['content-type'], /^multipart\/form-data; boundary=/);
  const file = req.parts.find((p) => p.name === 'file');
  assert.deepEqual([file.type, file.data.toString()], ['text/csv', 'a;b\n1;2\n']);
  await page.context().close();
});

test('voice message: record from the microphone, upload "recording.webm", then send the transcription', async () => {
  route('POST /api/transcribe', (req) => ({ json: { text: 'facture du client Martin' } }));
  const { page, errors } = await openChat('/chat.html');
  await page.click('#zd-mic');
  await page.waitForSelector('#zd-mic.zd-recording');
  await new Promise((r) => setTimeout(r, 400));
  await page.click('#zd-mic');
  assert.equal(await page.$('#zd-mic.zd-recording'), null);
  const [upload] = await svc.waitFor((r) => r.path === '/api/transcribe');
  const file = upload.parts.find((p) => p.name === 'file');
  assert.deepEqual([file.filename, file.type], ['recording.webm', 'audio/webm']);
  assert.ok(file.size > 0, 'the recorder delivered audio');
  assert.deepEqual(upload.parts.filter((p) => p.name === 'user_id').map((p) => p.value), ['default']);
  await waitAnswers(page, 1);
  assert.deepEqual(await users(page), ['facture du client Martin']);
  const [chat] = svc.byPath('/api/chat/stream');
  assert.equal(chat.json.message, 'facture du client Martin');
  // The microphone is released once the recording stops.
  assert.equal(await page.evaluate(() => ZundrelWidget._internals.state.mic.recorder), null);

  route('POST /api/transcribe', () => ({ status: 500, json: { error: 'audio illisible' } }));
  await page.click('#zd-mic');
  await page.waitForSelector('#zd-mic.zd-recording');
  await page.click('#zd-mic');
  await waitAnswers(page, 2);
  assert.equal((await answers(page))[1], 'Erreur transcription: audio illisible');
  assert.deepEqual(errors, []);
  await page.context().close();
});
