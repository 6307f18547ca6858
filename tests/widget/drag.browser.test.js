// Dragging the launcher, touch, and detaching the chat, in chromium.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { launch, serve, testPage, completedPolicy } = require('./lib/browser.js');

const DETACHED_PAGE = '<!DOCTYPE html><html><head><title>served</title></head><body>detached page of the server</body></html>';
let browser, server;
test.before(async () => {
  browser = await launch();
  server = await serve({
    '/plain.html': testPage({ apiUrl: 'http://127.0.0.1:9', accent: '#112233' }),
    '/assets/brelun/zundrel.html': { body: DETACHED_PAGE },
  });
  // A page under the policy of the program's own pages, with its nonce.
  const policed = testPage({ accent: '#112233' }, { head: '<style nonce="pagenonce">body{background:#fff}</style>' });
  policed.csp = completedPolicy(policed.body, 'pagenonce', server.widgetSource);
  const more = await serve({ '/policed.html': policed });
  server.policedUrl = more.url + '/policed.html';
  server.more = more;
});
test.after(async () => { await browser?.close(); await server?.close(); await server?.more?.close(); });

// Records window.open's arguments; `refuse` lists the addresses for which
// it answers null, as a popup blocker does. pip: 'off' hides Document
// Picture-in-Picture (which this chromium offers), 'refuse' makes its
// request fail.
async function open({ refuse = [], hasTouch = false, pip = 'off', url } = {}) {
  const context = await browser.newContext({ viewport: { width: 800, height: 600 }, hasTouch });
  const page = await context.newPage();
  await page.addInitScript(([refused, pipMode]) => {
    if (pipMode === 'off') Object.defineProperty(window, 'documentPictureInPicture', { value: undefined });
    if (pipMode === 'refuse') documentPictureInPicture.requestWindow = () => Promise.reject(new DOMException('refused', 'NotAllowedError'));
    localStorage.setItem('zundrel_helm_pos', '{"x":100,"y":300}');
    window.__opened = [];
    const real = window.open.bind(window);
    window.open = (url, name, features) => {
      window.__opened.push([url, name, features]);
      return refused.includes(url) ? null : real(url, name, features);
    };
  }, [refuse, pip]);
  await page.goto(url || server.url + '/plain.html');
  await page.waitForSelector('#zundrel-helm');
  return page;
}
const state = (page) => page.evaluate(() => ({
  open: ZundrelWidget._internals.state.widgetOpen,
  saved: JSON.parse(localStorage.getItem('zundrel_helm_pos')),
  left: document.getElementById('zundrel-helm').offsetLeft,
  top: document.getElementById('zundrel-helm').offsetTop,
  display: document.getElementById('zundrel-helm').style.display,
  opened: window.__opened,
}));

// Presses at the launcher's centre (128, 328), moves through `path`, releases.
async function drag(page, path) {
  await page.mouse.move(128, 328);
  await page.mouse.down();
  for (const [x, y] of path) await page.mouse.move(x, y);
  await page.mouse.up();
}

test('a plain click toggles and saves the position; travel up to 6 pixels still counts as a click', async () => {
  const page = await open();
  await page.evaluate(() => localStorage.removeItem('zundrel_helm_pos'));
  await drag(page, []);
  let s = await state(page);
  assert.equal(s.open, true);
  assert.deepEqual(s.saved, { x: 100, y: 300 });
  await drag(page, [[134, 322]]);
  s = await state(page);
  assert.equal(s.open, false, 'six pixels on each axis is still a click');
  assert.deepEqual(s.saved, { x: 106, y: 294 }, 'it moved the launcher and saved it');
  await page.context().close();
});

test('a drag inside the viewport moves, clamps and saves, without toggling; the bar follows', async () => {
  const page = await open();
  await drag(page, []); // open
  await drag(page, [[135, 328], [300, 100], [790, 2]]);
  const s = await state(page);
  assert.equal(s.open, true, 'no toggle after a drag');
  assert.deepEqual([s.left, s.top], [800 - 56, 0], 'clamped to the viewport');
  assert.deepEqual(s.saved, { x: 744, y: 0 });
  const bar = await page.$eval('#zd-chatbar', (el) => [el.getBoundingClientRect().left, el.getBoundingClientRect().top]);
  assert.deepEqual(bar, [800 - (await page.$eval('#zd-chatbar', (el) => el.offsetWidth)) - 8, 4]);
  assert.deepEqual(s.opened, []);
  await page.context().close();
});

test('a drag beyond an edge detaches, even when it comes back: the server page opens in a named window', async () => {
  const page = await open();
  const popup = page.context().waitForEvent('page');
  await drag(page, [[300, 328], [-20, 328], [300, 328]]);
  const win = await popup;
  const s = await state(page);
  assert.equal(s.opened.length, 1);
  const [url, name, features] = s.opened[0];
  assert.equal(url, '/assets/brelun/zundrel.html');
  assert.equal(name, 'zundrel_detached');
  const { w, h } = await page.evaluate(() => ({ w: screen.width, h: screen.height }));
  assert.equal(features, `width=420,height=640,left=${w / 2 - 210},top=${h / 2 - 320},resizable=yes,scrollbars=no,toolbar=no,menubar=no,location=no,status=no`);
  await win.waitForLoadState();
  assert.equal(await win.title(), 'served', 'nothing is put into the server\'s page');
  assert.equal(s.display, 'none', 'the parent launcher is hidden');
  assert.deepEqual(s.saved, { x: 272, y: 300 }, 'the position is saved on release');

  // detach while the window is open only focuses it
  await page.evaluate(() => ZundrelWidget.detach());
  assert.equal((await state(page)).opened.length, 1);

  await win.close();
  await page.waitForFunction(() => document.getElementById('zundrel-helm').style.display === '', null, { timeout: 3000 });
  assert.equal((await state(page)).open, false, 'restored, closed');
  await page.context().close();
});

test('with the server page refused, an about:blank window gets the widget in detached mode', async () => {
  const page = await open({ refuse: ['/assets/brelun/zundrel.html'] });
  await drag(page, []); // open first: detaching closes the parent chat without onClose
  const popup = page.context().waitForEvent('page');
  await drag(page, [[128, 600 + 40]]);
  const win = await popup;
  const s = await state(page);
  assert.deepEqual(s.opened.map((o) => o[0]), ['/assets/brelun/zundrel.html', 'about:blank']);
  assert.equal(s.opened[1][1], 'zundrel_detached');
  assert.equal(s.opened[1][2], s.opened[0][2]);
  assert.equal(s.open, false);
  assert.equal(await page.$eval('#zd-chatbar', (el) => el.classList.contains('zd-open')), false);
  await win.waitForFunction(() => window.ZundrelWidget && document.getElementById('zd-chatbar'));
  const detached = await win.evaluate(() => ({
    title: document.title,
    popout: document.body.classList.contains('zd-popout-mode'),
    helm: !!document.getElementById('zundrel-helm'),
    bar: document.getElementById('zd-chatbar').classList.contains('zd-open'),
    resp: getComputedStyle(document.getElementById('zd-response')).opacity,
    barPos: getComputedStyle(document.getElementById('zd-chatbar')).position + ' ' + getComputedStyle(document.getElementById('zd-chatbar')).bottom,
    config: window.__zundrelConfig,
    flag: window.__zundrelPopoutMode,
    inlineScripts: [...document.scripts].filter((el) => !el.src).length,
    src: [...document.scripts].map((el) => el.src),
    bodyBg: getComputedStyle(document.body).backgroundColor,
  }));
  assert.equal(detached.title, 'Zundrel');
  assert.equal(detached.popout, true);
  assert.equal(detached.helm, false);
  assert.equal(detached.bar, true);
  assert.equal(detached.resp, '1');
  assert.equal(detached.barPos, 'fixed 0px');
  assert.equal(detached.flag, true);
  assert.equal(detached.config.accent, '#112233');
  assert.equal(detached.config.apiUrl, 'http://127.0.0.1:9');
  assert.equal(detached.inlineScripts, 0, 'no inline script is written');
  assert.deepEqual(detached.src, [server.url + '/zundrel-widget.js']);
  assert.equal(detached.bodyBg, 'rgb(13, 13, 13)', 'dark theme background');

  // The parent unloading closes the detached window.
  const closed = win.waitForEvent('close');
  await page.reload();
  await closed;
  await page.context().close();
});

test('with both windows refused nothing changes', async () => {
  const page = await open({ refuse: ['/assets/brelun/zundrel.html', 'about:blank'] });
  await drag(page, [[-30, 328]]);
  const s = await state(page);
  assert.equal(s.opened.length, 2);
  assert.equal(s.display, '');
  assert.deepEqual([s.left, s.top], [0, 300]);
  await page.context().close();
});

test('touch: a tap toggles once, a drag moves, a drag beyond an edge detaches', async () => {
  const page = await open({ hasTouch: true });
  await page.touchscreen.tap(128, 328);
  await page.waitForTimeout(100);
  assert.equal((await state(page)).open, true, 'one toggle per tap');
  const cdp = await page.context().newCDPSession(page);
  const touch = (type, x, y) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: type === 'touchEnd' ? [] : [{ x, y }] });
  await touch('touchStart', 128, 328);
  await touch('touchMove', 200, 328);
  await touch('touchMove', 300, 200);
  await touch('touchEnd');
  let s = await state(page);
  assert.deepEqual([s.left, s.top], [272, 172]);
  assert.equal(s.open, true);
  assert.deepEqual(s.saved, { x: 272, y: 172 });
  const popup = page.context().waitForEvent('page');
  await touch('touchStart', 300, 200);
  await touch('touchMove', 300, 100);
  await touch('touchMove', 300, -40);
  await touch('touchEnd');
  await popup;
  s = await state(page);
  assert.equal(s.opened.length, 1);
  await page.context().close();
});

test('where Document Picture-in-Picture is offered, the chat detaches into it', async () => {
  const page = await open({ pip: 'on' });
  const popup = page.context().waitForEvent('page');
  await drag(page, [[128, 100], [128, -30]]);
  const pip = await popup;
  await pip.waitForFunction(() => document.getElementById('zd-chatbar'));
  const detached = await pip.evaluate(() => ({
    body: [document.body.style.margin, document.body.style.height, document.body.style.overflow, getComputedStyle(document.body).backgroundColor],
    popout: document.body.classList.contains('zd-popout-mode'),
    config: window.__zundrelConfig.accent,
  }));
  assert.deepEqual(detached, { body: ['0px', '100vh', 'hidden', 'rgb(13, 13, 13)'], popout: true, config: '#112233' });
  const s = await state(page);
  assert.deepEqual(s.opened, [], 'no window opened');
  assert.equal(s.display, 'none');
  await pip.close();
  await page.waitForFunction(() => document.getElementById('zundrel-helm').style.display === '', null, { timeout: 3000 });
  await page.context().close();
});

test('a refused Picture-in-Picture request falls back to the window', async () => {
  const page = await open({ pip: 'refuse' });
  const popup = page.context().waitForEvent('page');
  await drag(page, [[128, 100], [128, -30]]);
  await popup;
  assert.deepEqual((await state(page)).opened.map((o) => o[0]), ['/assets/brelun/zundrel.html']);
  await page.context().close();
});

test('under the policy of the program\'s pages the about:blank window still gets a styled, working widget', async () => {
  const page = await open({ refuse: ['/assets/brelun/zundrel.html'], url: server.policedUrl });
  const violations = [];
  page.context().on('page', (p) => p.on('console', (m) => violations.push(m.text())));
  const popup = page.context().waitForEvent('page');
  await drag(page, [[128, 640]]);
  const win = await popup;
  await win.waitForFunction(() => window.ZundrelWidget && document.getElementById('zd-chatbar'));
  const detached = await win.evaluate(() => ({
    reset: getComputedStyle(document.querySelector('#zd-chatbar')).margin,
    barPos: getComputedStyle(document.getElementById('zd-chatbar')).position,
    sheetNonce: !!document.getElementById('zundrel-widget-css').nonce,
    accent: getComputedStyle(document.documentElement).getPropertyValue('--zd-accent'),
  }));
  assert.deepEqual(detached, { reset: '0px', barPos: 'fixed', sheetNonce: true, accent: '#112233' });
  assert.deepEqual(violations.filter((t) => /Content Security Policy/i.test(t)), []);
  // The window inherited the policy: a style element without the nonce stays unapplied there.
  const blocked = await win.evaluate(() => {
    const st = document.createElement('style');
    st.textContent = 'body{color:rgb(1, 2, 3)}';
    document.head.appendChild(st);
    return getComputedStyle(document.body).color !== 'rgb(1, 2, 3)';
  });
  assert.equal(blocked, true);
  await page.context().close();
});
