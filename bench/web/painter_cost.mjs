// The page's drawing both ways in headless Chromium: its own JavaScript VgaScreen against the
// shared C++ painter compiled to WebAssembly, on the same frames (bench/web/painter/compare.js), median of
// five page loads.
//
//   node bench/web/painter_cost.mjs SITE
//
// SITE holds index.html, compare.js, painter.js, vga_font.js and screen.js (painter_cost.sh
// makes it).
import { startSession } from '../../tests/web/driver.mjs';

const [site] = process.argv.slice(2);
const session = await startSession(site);
const runs = [];
try {
  for (let run = 0; run < 5; ++run) {
    const page = await session.browser.newPage();
    await page.goto(session.server.url);
    runs.push(await page.evaluate(() => window.paintersCompared));
    await page.close();
  }
} finally {
  await session.close();
}
const median = (values) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)];
// The one line format of bench/figures.h.
for (const [label, key] of [['whole_screen', 'wholeMs'], ['format_step', 'stepMs']]) {
  const page = median(runs.map((r) => r.page[key]));
  const shared = median(runs.map((r) => r.shared[key]));
  console.log(`figure painter_cost.${label}_page_us ${(page * 1000).toFixed(1)} us`);
  console.log(`figure painter_cost.${label}_shared_us ${(shared * 1000).toFixed(1)} us`);
  console.log(`figure painter_cost.${label}_shared_over_page ${(shared / page).toFixed(2)} x`);
}
