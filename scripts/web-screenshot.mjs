// docs/web-page.png: the page in headless Chromium, keytest after Alt+130 typed on the keypad,
// the drawn keyboard shown with the key last pressed lit.
//   node scripts/web-screenshot.mjs BUILD-WEB/site docs/web-page.png
import { openBrowser, settled, holdStill } from "../web/tests/browser.mjs";

const [site = "build-web/site", out = "docs/web-page.png"] = process.argv.slice(2);
const browser = await openBrowser(site);
const page = await browser.newPage({ width: 1000, height: 900 });
await page.goto(browser.address + "#keytest");
await settled(page);
await holdStill(page);
await page.evaluate(() => window.textscreenView.showKeyboard(true));
await page.keyboard.down("Alt");
for (const key of ["Numpad1", "Numpad3", "Numpad0"]) await page.keyboard.press(key);
await page.keyboard.up("Alt");
await settled(page);
await page.screenshot({ path: out, fullPage: true });
await browser.close();
console.log("wrote " + out);
