// Answer rendering in chromium, in the widget page under its completed
// policy (style attributes in markup are dropped there): the messages' own
// styles, the rendered elements and the collapsible answers as shown.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { launch, serve, widgetPage } = require('./lib/browser.js');

let browser, server;
test.before(async () => {
  browser = await launch();
  server = await serve({ '/widget.html': () => widgetPage(server.widgetSource) });
});
test.after(async () => { await browser?.close(); await server?.close(); });

test('messages keep their own styles under the page policy; tables, code and collapsible answers render', async () => {
  const page = await browser.newPage({ viewport: { width: 520, height: 560 } });
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(server.url + '/widget.html');
  await page.waitForSelector('#zundrel-helm');
  await page.evaluate(() => ZundrelWidget.open());
  const long = '| Client | Solde |\n|---|---|\n| **Martin** | `1 250 €` |\n\n```\nligne <1>\n```\n' + '- a\n'.repeat(3) +
    '![p](data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==)';
  await page.evaluate((text) => {
    const I = ZundrelWidget._internals;
    I.appendUserMessage('bonjour');
    I.showLoading();
    I.showResponse(text);
    I.showResponse('court');
  }, long);
  const styles = await page.evaluate(() => {
    const cs = (sel) => getComputedStyle(document.querySelector(sel));
    const pick = (sel, props) => Object.fromEntries(props.map((p) => [p, cs(sel)[p]]));
    return {
      user: pick('.zd-msg-user', ['textAlign']),
      bubble: pick('.zd-msg-bubble', ['display', 'backgroundColor', 'color', 'borderTopLeftRadius', 'borderBottomRightRadius', 'maxWidth', 'fontSize']),
      row: pick('.zd-feedback', ['display', 'gap', 'marginTop']),
      button: pick('.zd-fb-up', ['opacity', 'cursor', 'fontSize']),
      th: pick('.zd-resp-text th', ['fontWeight', 'borderTopStyle']),
      table: pick('.zd-resp-text table', ['borderCollapse']),
      img: pick('.zd-resp-text img', ['maxWidth', 'display', 'borderTopLeftRadius']),
      details: [...document.querySelectorAll('details.zd-compact')].map((d) => d.open),
      code: document.querySelector('.zd-resp-text pre code').textContent,
      strongInCell: document.querySelector('.zd-resp-text td strong').textContent,
    };
  });
  assert.deepEqual(styles.user, { textAlign: 'right' });
  assert.deepEqual(styles.bubble, {
    display: 'inline-block', backgroundColor: 'rgb(240, 120, 64)', color: 'rgb(255, 255, 255)',
    borderTopLeftRadius: '16px', borderBottomRightRadius: '4px', maxWidth: '82%', fontSize: '13px',
  });
  assert.deepEqual(styles.row, { display: 'flex', gap: '4px', marginTop: '4px' });
  assert.deepEqual(styles.button, { opacity: '0.4', cursor: 'pointer', fontSize: '14px' });
  assert.deepEqual(styles.th, { fontWeight: '600', borderTopStyle: 'solid' });
  assert.deepEqual(styles.table, { borderCollapse: 'collapse' });
  assert.deepEqual(styles.img, { maxWidth: '300px', display: 'block', borderTopLeftRadius: '8px' });
  assert.deepEqual(styles.details, [false], 'only the long answer is collapsible, and the next answer closed it');
  assert.equal(styles.code, '\nligne <1>\n');
  assert.equal(styles.strongInCell, 'Martin');

  // The user may open a closed answer again; a later answer closes it.
  await page.click('details.zd-compact summary');
  assert.equal(await page.$eval('details.zd-compact', (d) => d.open), true);
  await page.evaluate((text) => ZundrelWidget._internals.showResponse(text), long);
  assert.deepEqual(await page.$$eval('details.zd-compact', (all) => all.map((d) => d.open)), [false, true]);
  assert.deepEqual(errors, []);
  await page.close();
});
