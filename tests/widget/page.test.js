// The widget page in jsdom: boot with and without the page bridge, the theme
// events, the right-click shape cycle and the click guard.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadWidgetPage, PAGE_SOURCE } = require('./lib/jsdom-page.js');
const { installFakeClock } = require('./lib/fake-clock.js');

const settle = async (n = 3) => { for (let i = 0; i < n; i++) await new Promise((r) => setImmediate(r)); };

// A bridge with commands and events; load_theme answers `stored` (a text,
// or an Error to reject). Records every invocation and keeps the theme
// listener.
function pageBridge({ stored, events = true } = {}) {
  const calls = [];
  const listeners = {};
  const bridge = {
    calls,
    emit: (name, payload) => listeners[name] && listeners[name]({ event: name, payload, id: 1 }),
    commands: {
      invoke(name, args) {
        calls.push([name, args === undefined ? undefined : JSON.parse(JSON.stringify(args))]);
        if (name === 'load_theme') return stored instanceof Error ? Promise.reject(stored.message) : Promise.resolve(stored);
        return Promise.resolve(null);
      },
    },
  };
  if (events) bridge.events = { listen(name, handler) { listeners[name] = handler; return Promise.resolve(() => {}); } };
  return bridge;
}

async function page({ bridge, clock } = {}) {
  let c;
  const win = loadWidgetPage({
    before: (w) => {
      if (bridge) w.__NATIVE__ = bridge;
      c = installFakeClock(w);
    },
  });
  await settle();
  c.tick(0);
  return { win, clock: c, d: win.document, opts: win.ZundrelWidget._internals.state.opts };
}

test('the document holds its parts in order with the placeholders in place', () => {
  const parts = ['<meta charset="utf-8">', '<style nonce="{{style-nonce}}">', '<script src="zundrel-widget.js"></script>', '<script>\n'];
  const at = parts.map((p) => PAGE_SOURCE.indexOf(p));
  assert.ok(at.every((i, n) => i >= 0 && (n === 0 || i > at[n - 1])), JSON.stringify(at));
  assert.ok(PAGE_SOURCE.includes("apiUrl: '{{assistant-url}}'"));
  assert.ok(PAGE_SOURCE.includes("apiKey: '{{assistant-key}}'"));
  assert.ok(/boot\(\);\n\}\)\(\);\n<\/script>/.test(PAGE_SOURCE), 'boot is the last statement');
});

test('without a bridge the widget starts at once with the default record in native mode', async () => {
  const { d, opts } = await page();
  assert.ok(d.getElementById('zundrel-helm'));
  assert.deepEqual([opts.shape, opts.accent, opts.theme, opts.native, opts.userId], ['helm', '#F07840', 'light', true, 'default']);
  assert.equal(opts.apiUrl, 'http://127.0.0.1:8090');
  assert.equal(opts.apiKey, 'k'.repeat(48));
  assert.deepEqual({ ...opts.features }, { fileUpload: true, voiceInput: true, docSearch: false, secretary: false, feedback: true });
  assert.equal(d.getElementById('zundrel-widget-css').getAttribute('nonce'), 'testnonce', 'the stylesheet carries the page nonce');
});

test('boot takes the stored record whole, or the default when it is unusable', async () => {
  const cases = [
    ['{"shape":"compass","accent":"#123456","theme":"dark"}', ['compass', '#123456', 'dark']],
    ['{"accent":"#123456"}', [undefined, '#123456', undefined]], // no merge with the default
    ['not json', ['helm', '#F07840', 'light']],
    ['[1,2]', ['helm', '#F07840', 'light']],
    ['"text"', ['helm', '#F07840', 'light']],
    [new Error('os error'), ['helm', '#F07840', 'light']],
  ];
  for (const [stored, want] of cases) {
    const bridge = pageBridge({ stored });
    const { opts, d } = await page({ bridge });
    assert.deepEqual(bridge.calls[0], ['load_theme', undefined]);
    assert.deepEqual([opts.shape, opts.accent, opts.theme], want, String(stored));
    assert.ok(d.getElementById('zundrel-helm'));
  }
  const { d } = await page({ bridge: pageBridge({ stored: '{"shape":"compass"}' }) });
  assert.ok(d.querySelector('#zundrel-helm #cg'), 'a stored compass draws the compass');
});

test('theme events apply changed keys only, text or object payloads; bad ones are ignored', async () => {
  const bridge = pageBridge({ stored: '{"shape":"helm","accent":"#F07840","theme":"light"}' });
  const { win, opts, d } = await page({ bridge });
  const calls = [];
  for (const m of ['setShape', 'setAccent', 'setTheme']) {
    const orig = win.ZundrelWidget[m];
    win.ZundrelWidget[m] = (v) => { calls.push([m, v]); orig(v); };
  }
  bridge.emit('brelun-theme-change', '{"shape":"helm","accent":"#F07840","theme":"light"}');
  assert.deepEqual(calls, [], 'same values, no call');
  bridge.emit('brelun-theme-change', '{"accent":"#00aa00"}');
  assert.deepEqual(calls, [['setAccent', '#00aa00']]);
  bridge.emit('brelun-theme-change', { shape: 'compass', theme: 'dark', accent: '' });
  assert.deepEqual(calls.slice(1), [['setShape', 'compass'], ['setTheme', 'dark']]);
  for (const bad of ['{oops', null, 42]) bridge.emit('brelun-theme-change', bad);
  assert.equal(calls.length, 3);
  assert.deepEqual([opts.shape, opts.accent, opts.theme], ['compass', '#00aa00', 'dark']);
  assert.ok(d.querySelector('#zundrel-helm #cg'));
});

test('right clicks cycle the shape and save the whole record, with what events brought in', async () => {
  const bridge = pageBridge({ stored: '{"shape":"helm","accent":"#F07840","theme":"light"}' });
  const { win, d } = await page({ bridge });
  bridge.emit('brelun-theme-change', '{"accent":"#0000ff"}');
  const rightClick = (target) => {
    const e = new win.MouseEvent('contextmenu', { bubbles: true, cancelable: true, button: 2 });
    target.dispatchEvent(e);
    return e;
  };
  assert.equal(rightClick(d.querySelector('#zundrel-helm circle')).defaultPrevented, true);
  rightClick(d.getElementById('zundrel-helm'));
  const saves = bridge.calls.filter((c) => c[0] === 'save_theme').map((c) => c[1].themeJson);
  assert.deepEqual(saves, ['{"shape":"compass","accent":"#0000ff","theme":"light"}', '{"shape":"helm","accent":"#0000ff","theme":"light"}']);
  assert.ok(d.querySelector('#zundrel-helm #bo'), 'back to the wheel');
  assert.equal(rightClick(d.body).defaultPrevented, false, 'elsewhere the menu stays');
  assert.equal(bridge.calls.filter((c) => c[0] === 'save_theme').length, 2);

  const odd = pageBridge({ stored: '{"shape":"star"}' });
  const second = await page({ bridge: odd });
  second.d.getElementById('zundrel-helm').dispatchEvent(new second.win.MouseEvent('contextmenu', { bubbles: true, cancelable: true }));
  assert.deepEqual(odd.calls.filter((c) => c[0] === 'save_theme').map((c) => c[1].themeJson), ['{"shape":"helm"}']);
});

test('without a bridge a right click still cycles the shape in this page', async () => {
  const { win, d } = await page();
  d.getElementById('zundrel-helm').dispatchEvent(new win.MouseEvent('contextmenu', { bubbles: true, cancelable: true }));
  assert.ok(d.querySelector('#zundrel-helm #cg'));
});

test('the click guard swallows clicks and mouse-ups for 500 ms after a right click', async () => {
  const { win, d, clock } = await page();
  const seen = [];
  const helm = d.getElementById('zundrel-helm');
  helm.addEventListener('mouseup', () => seen.push('mouseup'));
  d.addEventListener('click', () => seen.push('click'));
  const fire = (type) => {
    const e = new win.MouseEvent(type, { bubbles: true, cancelable: true });
    helm.dispatchEvent(e);
    return e.defaultPrevented;
  };
  fire('mouseup');
  assert.deepEqual(seen, ['mouseup'], 'nothing guarded before a right click');
  fire('contextmenu');
  clock.tick(499);
  assert.equal(fire('mouseup'), true);
  assert.equal(fire('click'), true);
  assert.deepEqual(seen, ['mouseup']);
  assert.equal(win.ZundrelWidget._internals.state.widgetOpen, false, 'the launcher did not toggle');
  clock.tick(1);
  fire('mouseup');
  fire('click');
  assert.deepEqual(seen, ['mouseup', 'mouseup', 'click']);
});
