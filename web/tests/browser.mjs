// Debian's Chromium, headless, driven by playwright-core (which never downloads a browser), and
// the page served on 127.0.0.1 for as long as the caller needs it.
import { chromium } from "playwright-core";
import { startServer } from "../serve.mjs";

export async function openBrowser(site) {
  const server = await startServer(site);
  // As root, Chromium refuses to start without --no-sandbox. A container's /dev/shm may be too
  // small for it: it keeps its shared memory in /tmp instead.
  const args = ["--disable-dev-shm-usage"];
  if (process.geteuid && process.geteuid() === 0) args.push("--no-sandbox");
  const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", args });
  const context = await browser.newContext({ deviceScaleFactor: 1, viewport: { width: 1000, height: 900 } });
  return {
    address: server.address,
    context,
    async close() {
      await browser.close();
      await server.close();
    },
  };
}
