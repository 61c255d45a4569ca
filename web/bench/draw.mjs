// The time the page takes to draw the cycle spectrum's heatmap of the
// example file (2,900 samples by 39 periods): from the spectrum's rows to the
// figure in the page (scaling each sample's powers, then the raster, the
// legend and the dominant cycle's line), in Debian's Chromium headless.
// Build the page first (npm run build). Prints the median of 15 draws.
//
//   node web/bench/draw.mjs
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';

const web = dirname(dirname(fileURLToPath(import.meta.url)));
const browser = await puppeteer.launch({
  executablePath: process.env.VANTREL_CHROMIUM ?? '/usr/bin/chromium',
  headless: false, // the flags say --headless themselves
  args: ['--headless', '--disable-gpu', '--no-first-run', ...(process.getuid?.() === 0 ? ['--no-sandbox'] : [])],
});
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1100, height: 1000 });
  await page.goto(pathToFileURL(join(web, 'index.html')).href);
  await page.waitForSelector('body[data-ready="true"]');
  const renders = () => page.evaluate(() => Number(document.body.dataset.renders ?? 0));
  let before = await renders();
  await page.click('#example');
  await page.waitForFunction((n) => Number(document.body.dataset.renders ?? 0) > n, {}, before);
  const times = [];
  for (let k = 0; k < 15; ++k) {
    before = await renders();
    // Another length each time: the dominant cycle, its spectrum and its
    // dominance are computed and drawn afresh.
    await page.$eval('#cycle input[name="length"]', (input, length) => {
      input.value = String(length);
      input.dispatchEvent(new Event('change'));
    }, 40 - (k % 2));
    await page.waitForFunction((n) => Number(document.body.dataset.renders) > n, {}, before);
    times.push(await page.evaluate(() => window.vantrelPage.state.results.spectrum.drawMs));
  }
  const size = await page.evaluate(() => {
    const { picture } = window.vantrelPage.state.charts.spectrum;
    return [picture.x.length, picture.periods.length];
  });
  times.sort((a, b) => a - b);
  console.log(`heatmap of ${size[0]} samples x ${size[1]} periods: ${times[7].toFixed(1)} ms median to draw (fastest ${times[0].toFixed(1)}, slowest ${times[14].toFixed(1)})`);
} finally {
  await browser.close();
}
