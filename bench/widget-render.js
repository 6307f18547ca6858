// Prints the widget's answer-rendering figures: miniMarkdown on a 10 KB and
// a 100 KB answer (and on long hostile lines), and the time to append 1,000
// answers with trimming, in jsdom and in chromium. Figures only; no verdict.
//   bench/widget-render.sh [RUNS]  (or node bench/widget-render.js [RUNS])
'use strict';
const path = require('node:path');
const ROOT = path.join(__dirname, '..');
const WIDGET = path.join(ROOT, 'tests', 'widget');
const { loadWidget, WIDGET_SOURCE } = require(path.join(WIDGET, 'lib', 'jsdom-page.js'));
const runs = Number(process.argv[2]) || 50;

// A typical answer: paragraphs with emphasis and links, a list, a table and a
// code block, repeated to the wanted size.
const BLOCK = [
  'Voici les **factures impayées** du client *Martin SA* (voir [le dossier](https://erp.example/app/customer/CUST-0042)) :',
  '',
  '| Facture | Date | Montant | Statut |',
  '|---|---|---:|---|',
  '| SINV-2026-0101 | 03/11/2026 | 1 250,00 € | `Overdue` |',
  '| SINV-2026-0117 | 18/11/2026 | 980,50 € | __En retard__ |',
  '',
  '- Relance envoyée le 01/12',
  '- Prochaine étape : *appel* du service comptable',
  '1. Vérifier le paiement',
  '2. Mettre à jour le statut',
  '```',
  'frappe.get_list("Sales Invoice", filters={"status": "Overdue"})',
  '```',
  '---',
  '**[BTN:Envoyer une relance]**',
  '',
].join('\n');
function answerOfSize(bytes) {
  let s = '';
  while (Buffer.byteLength(s) < bytes) s += BLOCK + '\n';
  return s;
}

function median(list) { const s = [...list].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; }
function time(fn, n) {
  const t = [];
  for (let i = 0; i < n; i++) { const a = process.hrtime.bigint(); fn(); t.push(Number(process.hrtime.bigint() - a) / 1e6); }
  return median(t);
}

const win = loadWidget();
const I = win.ZundrelWidget._internals;
const md = I.miniMarkdown;
const a10 = answerOfSize(10 * 1024), a100 = answerOfSize(100 * 1024);
for (let i = 0; i < 20; i++) { md(a10); md(a100); } // warm-up
const t10 = time(() => md(a10), runs), t100 = time(() => md(a100), Math.max(5, runs / 5));
console.log(`miniMarkdown 10 KB answer:  ${t10.toFixed(3)} ms (median of ${runs})`);
console.log(`miniMarkdown 100 KB answer: ${t100.toFixed(3)} ms (ratio to 10 KB: ${(t100 / t10).toFixed(1)})`);

const hostile = [
  ['100 KB line of "["', ' ['.repeat(51200)],
  ['100 KB line of "!["', '!['.repeat(51200)],
  ['100 KB line of "[a]("', '[a]('.repeat(25600)],
  ['100 KB line of "|"', '|'.repeat(102400)],
  ['100 KB line of "**"', '**a '.repeat(25600)],
];
for (const [name, text] of hostile) console.log(`miniMarkdown ${name}: ${time(() => md(text), 5).toFixed(2)} ms`);
const feeds = '\n'.repeat(102400) + 'x';
console.log(`rating-marker removal, 100 KB of line feeds: ${time(() => I.stripRatingMarkers(feeds), 5).toFixed(2)} ms`);

// 1,000 answers appended one after the other; the conversation stays at 20.
function appendThousand(w) {
  const short = 'Le client **Martin SA** a 3 factures ouvertes.';
  const long = BLOCK;
  const t0 = process.hrtime.bigint();
  for (let i = 0; i < 1000; i++) w.ZundrelWidget._internals.showResponse(i % 2 ? short : long);
  return Number(process.hrtime.bigint() - t0) / 1e6;
}
const dom = loadWidget();
dom.ZundrelWidget.init({});
dom.ZundrelWidget._internals.ensureResponseBubble();
const tj = appendThousand(dom);
const kept = dom.document.querySelectorAll('.zd-resp-inner .zd-msg').length;
console.log(`jsdom: 1,000 answers appended with trimming: ${tj.toFixed(1)} ms (${(tj / 1000).toFixed(3)} ms each, ${kept} kept)`);

(async () => {
  let chromium;
  try { ({ chromium } = require(path.join(WIDGET, 'node_modules', 'playwright-core'))); } catch { return; }
  let exe;
  try { exe = require('node:child_process').execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim(); } catch { return; }
  const isRoot = process.getuid && process.getuid() === 0;
  const browser = await chromium.launch({ executablePath: exe, headless: true, chromiumSandbox: !isRoot, args: ['--disable-gpu'] });
  const page = await browser.newPage();
  await page.setContent('<!DOCTYPE html><html><head></head><body></body></html>');
  await page.addScriptTag({ content: WIDGET_SOURCE });
  const figures = await page.evaluate(({ block, a10, a100 }) => {
    const I = ZundrelWidget._internals;
    ZundrelWidget.init({});
    I.ensureResponseBubble();
    const med = (f, n) => { const t = []; for (let i = 0; i < n; i++) { const a = performance.now(); f(); t.push(performance.now() - a); } t.sort((x, y) => x - y); return t[n >> 1]; };
    for (let i = 0; i < 20; i++) { I.miniMarkdown(a10); I.miniMarkdown(a100); }
    const r10 = med(() => I.miniMarkdown(a10), 50), r100 = med(() => I.miniMarkdown(a100), 20);
    const t0 = performance.now();
    for (let i = 0; i < 1000; i++) I.showResponse(i % 2 ? 'Le client **Martin SA** a 3 factures ouvertes.' : block);
    document.body.offsetHeight; // includes the layout of what stays
    return { r10, r100, append: performance.now() - t0, kept: document.querySelectorAll('.zd-resp-inner .zd-msg').length };
  }, { block: BLOCK, a10, a100 });
  console.log(`chromium: miniMarkdown 10 KB ${figures.r10.toFixed(2)} ms, 100 KB ${figures.r100.toFixed(2)} ms (timer steps are coarse)`);
  console.log(`chromium: 1,000 answers appended with trimming: ${figures.append.toFixed(1)} ms (${figures.kept} kept)`);
  await browser.close();
})();
