// The web page in headless chromium, checked against the core run natively through the same
// functions (kvz_web_reference) and against the colours it must draw. Needs KVZ_WEB_SITE (the
// built page) and KVZ_WEB_REFERENCE; scripts/test-web.sh sets both.
import { after as AfterAll, before as BeforeAll, describe, test as Test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import puppeteer from "puppeteer-core";
import { DecodePng } from "./png.mjs";
import { StartServer } from "./server.mjs";

const Site = process.env.KVZ_WEB_SITE;
const Reference = process.env.KVZ_WEB_REFERENCE;
// The native benchmark of the page's presses (kvz_web_bench), when set: each timed press in the
// browser is then followed by a run of the same press natively.
const NativeBench = process.env.KVZ_WEB_NATIVE_BENCH;
const Chromium = process.env.CHROMIUM || "/usr/bin/chromium";
const AxeScript = createRequire(import.meta.url).resolve("axe-core/axe.min.js");
const Width = 473;
const Height = 369;
const Seed = 7;
const TabOrder = ["ButtonTrace", "ButtonACP", "ButtonAFD", "eNbPoints", "eX1", "eY1", "eX2",
  "eY2", "eMajor1", "eMajor2", "eMinor1", "eMinor2", "eTheta1", "eTheta2"];

// Every test and hook fails after a few minutes instead of waiting for ever (a picture that never
// comes, a page that never answers); the timings' own bound is longer.
const Minutes = 60000;
const TestTimeout = 3 * Minutes;
function test(name, options, body) {
  if (typeof options === "function")
    [options, body] = [{}, options];
  return Test(name, { timeout: TestTimeout, ...options }, body);
}
const before = (body) => BeforeAll(body, { timeout: TestTimeout });
const after = (body) => AfterAll(body, { timeout: TestTimeout });

// Browsers by device pixel ratio: each with its screen at that ratio, as a phone or a zoomed
// page has it (emulating the ratio alone lays a picture out on whole CSS pixels instead of
// device pixels). Browser is the one at ratio 1.
const Browsers = new Map();
// Folders and servers of the tests, removed and closed at the end even after a failure: a server
// left listening would keep node running after the last test.
const Temporary = [];
const Servers = [];
let Browser;
let Server;

async function Serve(root) {
  const server = await StartServer(root);
  Servers.push(server);
  return server;
}

function TemporaryFolder(prefix) {
  const folder = mkdtempSync(join(tmpdir(), prefix));
  Temporary.push(folder);
  return folder;
}

async function Launch(ratio) {
  const profile = TemporaryFolder("demobivista-chromium-");
  const args = ["--disable-gpu", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", `--user-data-dir=${profile}`,
    `--force-device-scale-factor=${ratio}`];
  if (process.getuid && process.getuid() === 0)
    args.push("--no-sandbox");
  return puppeteer.launch({ executablePath: Chromium, headless: true, args });
}

function BrowserAt(ratio) {
  if (!Browsers.has(ratio))
    Browsers.set(ratio, Launch(ratio));
  return Browsers.get(ratio);
}

before(async () => {
  assert.ok(Site && Reference, "KVZ_WEB_SITE and KVZ_WEB_REFERENCE must be set");
  Server = await Serve(Site);
  Browser = await BrowserAt(1);
});

// Whatever failed, everything is closed; should anything still hold node, it ends with a failure
// instead of waiting.
after(async () => {
  await Promise.allSettled([...Browsers.values()].map(async (browser) => (await browser).close()));
  await Promise.allSettled(Servers.map((server) => server.Close()));
  for (const folder of Temporary)
    rmSync(folder, { recursive: true, force: true });
  setTimeout(() => {
    console.error("# something still runs after the tests: ended");
    process.exit(1);
  }, 30000).unref();
});

// A text as the reference takes it: as it is, or in hexadecimal where an argument cannot hold it.
function TextArgument(field, text) {
  return text.includes("\0") ? `${field}~=${Buffer.from(text).toString("hex")}` : `${field}=${text}`;
}

// The native picture and error box texts after the given texts and presses, or after steps
// taken in order: presses, and texts as { field: text }.
function Native({ seed = Seed, separator = ",", texts = {}, presses = [], steps = null,
  description = false } = {}) {
  const args = [...(description ? ["--description"] : []), String(seed), separator];
  for (const step of steps ?? [texts, ...presses]) {
    if (typeof step === "string")
      args.push(step);
    else
      args.push(...Object.entries(step).map(([field, text]) => TextArgument(field, text)));
  }
  const run = spawnSync(Reference, args, { maxBuffer: 64 << 20 });
  assert.equal(run.status, 0, run.stderr.toString());
  const messages = run.stderr.toString().split("\n").filter((line) => line !== "");
  return { rgba: run.stdout, messages };
}

// The picture's description as the core natively gives it after the same steps.
function NativeDescription(options) {
  return Native({ ...options, description: true }).rgba.toString("utf8");
}

// A fresh page in the given locale and at the given device pixel ratio (or viewport), started
// up; without simd, the page finds that the browser has no WebAssembly SIMD; prepare runs in the
// page before its scripts. In a browser context of its own when given one (the default context
// keeps the page's service worker), from another origin, offline, or not waiting for the start.
async function Open({ locale = "fr-FR", seed = Seed, ratio = 1, viewport = null, simd = true,
  prepare = null, context = null, origin = Server.Origin, url = null, offline = false,
  ready = true } = {}) {
  const page = await (context ?? await BrowserAt(viewport?.deviceScaleFactor ?? ratio)).newPage();
  if (!simd)
    await page.evaluateOnNewDocument(() => { WebAssembly.validate = () => false; });
  if (prepare)
    await page.evaluateOnNewDocument(prepare);
  const requests = [];
  page.on("request", (request) => requests.push(request.url()));
  const session = await page.createCDPSession();
  await session.send("Emulation.setLocaleOverride", { locale });
  await page.setViewport(viewport ?? { width: 720, height: 480, deviceScaleFactor: ratio });
  if (offline)
    await page.setOfflineMode(true);
  const query = seed === null ? "" : `?seed=${seed}`;
  await page.goto(url ?? `${origin}/index.html${query}`);
  if (ready)
    await page.waitForFunction(() => document.documentElement.dataset.ready === "true");
  return { page, session, requests };
}

async function SetTexts(page, texts) {
  await page.evaluate((entries) => {
    for (const [id, text] of entries)
      document.getElementById(id).value = text;
  }, Object.entries(texts));
}

async function Presses(page) {
  return page.evaluate(() => window.DemoBivista.Presses);
}

// Clicks a button and waits until its handler has ended.
async function Click(page, id) {
  const before = await Presses(page);
  await page.click(`#${id}`);
  await page.waitForFunction((count) => window.DemoBivista.Presses > count, {}, before);
  return page.evaluate(() => ({ ...window.DemoBivista }));
}

const ButtonOf = { trace: "ButtonTrace", acp: "ButtonACP", afd: "ButtonAFD" };

async function PressAll(page, presses) {
  for (const press of presses) {
    const result = await Click(page, ButtonOf[press]);
    if (!result.Succeeded)
      await CloseErrorBox(page);
  }
}

async function CanvasRgba(page) {
  const base64 = await page.evaluate(() => {
    const canvas = document.getElementById("Picture");
    const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    let text = "";
    for (let i = 0; i < data.length; i += 0x8000)
      text += String.fromCharCode(...data.subarray(i, i + 0x8000));
    return btoa(text);
  });
  return Buffer.from(base64, "base64");
}

function Differences(actual, expected) {
  assert.equal(actual.length, expected.length, "picture sizes differ");
  let count = 0;
  let first = null;
  for (let p = 0; p < actual.length / 4; p++) {
    if (actual.readUInt32BE(4 * p) !== expected.readUInt32BE(4 * p)) {
      count++;
      first ??= `(${p % Width}, ${Math.floor(p / Width)}): ` +
        `${actual.subarray(4 * p, 4 * p + 4).toString("hex")} instead of ` +
        `${expected.subarray(4 * p, 4 * p + 4).toString("hex")}`;
    }
  }
  return count === 0 ? "" : `${count} pixels differ, first ${first}`;
}

function AssertSamePicture(actual, expected) {
  assert.equal(Differences(actual, expected), "");
}

// The drawing area as it is on screen, one entry per device pixel.
async function Screen(page) {
  const png = await page.screenshot({ type: "png", captureBeyondViewport: false });
  return DecodePng(Buffer.from(png));
}

// The bitmap as seen on screen: every bitmap pixel must cover a uniform block of
// scale × scale device pixels at the picture's place, and the drawing area must be the
// picture's size.
async function ShownBitmap(page, ratio) {
  const { area, picture } = await page.evaluate(() => {
    const rect = (id) => document.getElementById(id).getBoundingClientRect().toJSON();
    return { area: rect("PaintBox1"), picture: rect("Picture") };
  });
  assert.deepEqual(area, picture, "the drawing area and the picture differ");
  const scale = Math.round((picture.width * ratio) / Width);
  assert.ok(scale >= 1 && Math.abs(picture.width * ratio - scale * Width) < 0.05,
    `the picture is ${picture.width * ratio} device pixels wide`);
  const screen = await Screen(page);
  const left = Math.round(picture.left * ratio);
  const top = Math.round(picture.top * ratio);
  const rgba = Buffer.alloc(Width * Height * 4);
  const pixel = (x, y) => screen.rgba.readUInt32BE(4 * (y * screen.width + x));
  for (let y = 0; y < Height; y++) {
    for (let x = 0; x < Width; x++) {
      const colour = pixel(left + x * scale, top + y * scale);
      for (let dy = 0; dy < scale; dy++)
        for (let dx = 0; dx < scale; dx++)
          assert.equal(pixel(left + x * scale + dx, top + y * scale + dy), colour,
            `bitmap pixel (${x}, ${y}) is not a uniform square on screen`);
      rgba.writeUInt32BE(colour >>> 0, 4 * (y * Width + x));
    }
  }
  return rgba;
}

async function ErrorBox(page) {
  return page.evaluate(() => {
    const box = document.getElementById("ErrorBox");
    return {
      Open: box.open,
      Modal: box.matches(":modal"),
      Caption: document.getElementById("ErrorCaption").textContent,
      Text: document.getElementById("ErrorText").textContent,
      Icon: box.querySelector("#ErrorIcon") !== null,
      Buttons: [...box.querySelectorAll("button")].map((button) => button.textContent),
      Focus: document.activeElement?.id ?? "",
    };
  });
}

async function CloseErrorBox(page) {
  await page.click("#ErrorOK");
  await page.waitForFunction(() => !document.getElementById("ErrorBox").open);
}

async function Focused(page) {
  return page.evaluate(() => document.activeElement?.id ?? "");
}

describe("start-up", () => {
  test("the picture is white with the two black axis lines, end pixels white", async () => {
    const { page, requests } = await Open();
    const rgba = await CanvasRgba(page);
    const at = (x, y) => rgba.subarray(4 * (y * Width + x), 4 * (y * Width + x) + 3).toString("hex");
    for (let y = 0; y < Height; y++) {
      for (let x = 0; x < Width; x++) {
        const onAxis = (x === 236 && y >= 10 && y <= 358) || (y === 184 && x >= 10 && x <= 462);
        assert.equal(at(x, y), onAxis ? "000000" : "ffffff", `pixel (${x}, ${y})`);
      }
    }
    AssertSamePicture(rgba, Native().rgba);
    AssertSamePicture(await ShownBitmap(page, 1), rgba);
    assert.equal(await page.evaluate(() => window.DemoBivista.Thread), "worker");
    for (const url of requests)
      assert.ok(url.startsWith(Server.Origin), `fetched from elsewhere: ${url}`);
    await page.close();
  });

  test("the window's texts, positions and sizes", async () => {
    const { page } = await Open();
    const layout = await page.evaluate(() => {
      const client = document.getElementById("Client").getBoundingClientRect();
      const box = (id) => {
        const element = document.getElementById(id);
        const r = element.getBoundingClientRect();
        return [r.left - client.left, r.top - client.top, r.width, r.height,
          element instanceof HTMLInputElement ? element.value : element.textContent];
      };
      const ids = ["PaintBox1", "ButtonTrace", "ButtonACP", "ButtonAFD", "eNbPoints", "eX1",
        "eY1", "eX2", "eY2", "eMajor1", "eMajor2", "eMinor1", "eMinor2", "eTheta1", "eTheta2"];
      const labels = [...Array(13)].map((_, i) => `Label${i + 1}`);
      return { title: document.title, boxes: Object.fromEntries([...ids, ...labels].map((id) => [id, box(id)])) };
    });
    assert.equal(layout.title, "Bivista 1.0");
    const expected = {
      PaintBox1: [24, 32, 473, 369], ButtonTrace: [512, 368, 81, 41, "Trace"],
      ButtonACP: [600, 344, 81, 41, "ACP"], ButtonAFD: [600, 392, 81, 41, "AFD"],
      eNbPoints: [608, 8, 57, 21, "1000"], eX1: [608, 56, 57, 21, "150"],
      eY1: [608, 80, 57, 21, "150"], eX2: [608, 208, 57, 21, "100"],
      eY2: [608, 232, 57, 21, "250"], eMajor1: [608, 104, 57, 21, "100"],
      eMajor2: [608, 256, 57, 21, "100"], eMinor1: [608, 128, 57, 21, "20"],
      eMinor2: [608, 280, 57, 21, "30"], eTheta1: [608, 152, 57, 21, "0,5"],
      eTheta2: [608, 304, 57, 21, "2,0"],
    };
    for (const [id, values] of Object.entries(expected))
      assert.deepEqual(layout.boxes[id].slice(0, values.length), values, id);
    const labels = [[512, 40, "Nuage 1"], [512, 192, "Nuage 2"], [512, 16, "Nombre de points"],
      [512, 64, "Centre X"], [512, 240, "Centre Y"], [512, 112, "Major"], [512, 136, "Minor"],
      [512, 160, "Theta"], [512, 216, "Centre X"], [512, 88, "Centre Y"], [512, 264, "Major"],
      [512, 288, "Minor"], [512, 312, "Theta"]];
    labels.forEach(([left, top, caption], i) => {
      const [x, y, , height, text] = layout.boxes[`Label${i + 1}`];
      assert.deepEqual([x, y, height, text], [left, top, 13, caption], `Label${i + 1}`);
    });
    await page.close();
  });
});

describe("the same pixels as the core natively", () => {
  const cases = [
    { name: "Trace", presses: ["trace"] },
    { name: "Trace, ACP", presses: ["trace", "acp"] },
    { name: "Trace, AFD", presses: ["trace", "afd"] },
    { name: "Trace, ACP, AFD", presses: ["trace", "acp", "afd"] },
    { name: "a second Trace replaces the picture", presses: ["trace", "acp", "afd", "trace", "afd"] },
    { name: "another seed", seed: 123456789, presses: ["trace", "afd", "acp"] },
    { name: "clouds partly outside the picture", texts: { eX1: "3", eY1: "-20", eX2: "470", eY2: "$170" },
      presses: ["trace", "acp", "afd"] },
    { name: "no points: a blank picture", texts: { eNbPoints: "0" }, presses: ["trace"] },
    { name: "a failed ACP draws nothing", texts: { eNbPoints: "-5" }, presses: ["trace", "acp"] },
  ];
  for (const { name, seed = Seed, texts = {}, presses } of cases) {
    test(name, async () => {
      const { page } = await Open({ seed });
      await SetTexts(page, texts);
      await PressAll(page, presses);
      AssertSamePicture(await CanvasRgba(page), Native({ seed, texts, presses }).rgba);
      if (process.env.KVZ_WEB_SCREENSHOT && name === "Trace, ACP, AFD") {
        const shot = await page.screenshot({ clip: { x: 0, y: 0, width: 688, height: 446 } });
        writeFileSync(process.env.KVZ_WEB_SCREENSHOT, shot);
      }
      await page.close();
    });
  }

  test("the module with SIMD where the browser has it, the plain one elsewhere", async () => {
    const texts = { eNbPoints: "20000" };
    const presses = ["trace", "acp", "afd"];
    const expected = Native({ texts, presses }).rgba;
    for (const [simd, module] of [[true, "./kvzcore-simd.mjs"], [false, "./kvzcore.mjs"]]) {
      const { page } = await Open({ simd });
      assert.equal(await page.evaluate(() => window.DemoBivista.Module), module);
      await SetTexts(page, texts);
      await PressAll(page, presses);
      AssertSamePicture(await CanvasRgba(page), expected);
      await page.close();
    }
  });

  test("on the page's own thread where module workers are missing", async () => {
    const texts = { eNbPoints: "20000" };
    const presses = ["acp", "trace", "acp", "afd"];
    const expected = Native({ texts, presses }).rgba;
    const browsers = [
      // A browser that does not read the worker's type starts a classic worker.
      () => { const Classic = window.Worker; window.Worker = class extends Classic { constructor(url) { super(url); } }; },
      () => { delete window.Worker; },
    ];
    for (const prepare of browsers) {
      const { page } = await Open({ prepare });
      assert.equal(await page.evaluate(() => window.DemoBivista.Thread), "page");
      await SetTexts(page, texts);
      await PressAll(page, presses);
      AssertSamePicture(await CanvasRgba(page), expected);
      await page.close();
    }
  });

  // Two pages of one origin pressed at once, each with its worker: a reply reaches its own page
  // alone, by broadcast channel or, where the browser has none, by the worker's messages.
  test("two pages pressed at once, each with its own pictures", async () => {
    const presses = ["trace", "acp", "afd"];
    const texts = [{ eNbPoints: "20000" }, { eNbPoints: "300", eX2: "300" }];
    const expected = texts.map((own) => Native({ texts: own, presses }).rgba);
    for (const prepare of [null, () => { delete window.BroadcastChannel; }]) {
      const pages = [(await Open({ prepare })).page, (await Open({ prepare })).page];
      await Promise.all(pages.map((page, i) => SetTexts(page, texts[i])));
      for (const [count, press] of presses.entries()) {
        await Promise.all(pages.map((page) => page.evaluate((id) => document.getElementById(id).click(), ButtonOf[press])));
        for (const page of pages)
          await page.waitForFunction((done) => window.DemoBivista.Presses > done, { polling: 20 }, count);
      }
      for (const [i, page] of pages.entries()) {
        AssertSamePicture(await CanvasRgba(page), expected[i]);
        assert.deepEqual(await page.evaluate(() => window.DemoBivista.Log), ["ButtonTrace ok", "ButtonACP ok", "ButtonAFD ok"]);
        await page.close();
      }
    }
  });

  test("on screen, unscaled and square at every zoom, the drawing area its size", async () => {
    const expected = Native({ presses: ["trace", "acp", "afd"] }).rgba;
    for (const ratio of [1, 1.25, 1.5, 1.75, 2, 3]) {
      const { page } = await Open({ ratio });
      await PressAll(page, ["trace", "acp", "afd"]);
      AssertSamePicture(await ShownBitmap(page, ratio), expected);
      await page.close();
    }
  });
});

describe("the error box", () => {
  const cases = [
    { name: "abc in eNbPoints", texts: { eNbPoints: "abc" }, presses: ["trace"],
      message: "'abc' n'est pas une valeur entière correcte." },
    { name: "an empty eNbPoints", texts: { eNbPoints: "" }, presses: ["trace"],
      message: "'' n'est pas une valeur entière correcte." },
    { name: "spaces kept in the message", texts: { eX1: " 12 " }, presses: ["trace"],
      message: "' 12 ' n'est pas une valeur entière correcte." },
    { name: "ACP before any Trace", presses: ["acp"],
      message: "Opération en virgule flottante incorrecte." },
    { name: "AFD before any Trace", presses: ["afd"],
      message: "Opération en virgule flottante incorrecte." },
    { name: "AFD with one point per cloud", texts: { eNbPoints: "1" }, presses: ["trace", "afd"],
      message: "Division par zéro en virgule flottante." },
    { name: "a point locale refuses 0,5", locale: "en-US", separator: ".", presses: ["trace"],
      message: "'0,5' n'est pas une valeur en virgule flottante correcte." },
    { name: "a comma locale refuses 0.5", texts: { eTheta1: "0.5" }, presses: ["trace"],
      message: "'0.5' n'est pas une valeur en virgule flottante correcte." },
    { name: "a zero semi-axis", texts: { eMajor1: "0", eMinor1: "0" }, presses: ["trace"] },
    { name: "a zero semi-axis in cloud 2, after cloud 1 is drawn", texts: { eMinor2: "0" },
      presses: ["trace"] },
    { name: "an angle beyond the double range", texts: { eTheta2: "1E400" }, presses: ["trace"] },
    { name: "a NUL inside a whole number", texts: { eNbPoints: "12\u000034" }, presses: ["trace"],
      message: "'12\u000034' n'est pas une valeur entière correcte." },
    { name: "a NUL after a real number", texts: { eTheta1: "0,5\u0000" }, presses: ["trace"],
      message: "'0,5\u0000' n'est pas une valeur en virgule flottante correcte." },
  ];
  for (const { name, locale = "fr-FR", separator = ",", texts = {}, presses, message } of cases) {
    test(name, async () => {
      const { page } = await Open({ locale });
      await SetTexts(page, texts);
      const native = Native({ separator, texts, presses });
      assert.equal(native.messages.length, 1, "the core natively fails once");
      const button = ButtonOf[presses.at(-1)];
      for (const press of presses.slice(0, -1))
        await Click(page, ButtonOf[press]);
      await page.focus(`#${button}`);
      await page.keyboard.press("Enter");
      await page.waitForFunction(() => document.getElementById("ErrorBox").open);
      assert.deepEqual(await ErrorBox(page), {
        Open: true, Modal: true, Caption: "DemoBivista", Text: message ?? native.messages[0],
        Icon: true, Buttons: ["OK"], Focus: "ErrorOK",
      });
      assert.equal((await ErrorBox(page)).Text, native.messages[0]);
      await page.keyboard.press("Enter");
      await page.waitForFunction(() => !document.getElementById("ErrorBox").open);
      assert.equal(await Focused(page), button, "focus goes back where it was");
      // A failed handler asks for no repaint: the screen keeps the picture from before.
      AssertSamePicture(await CanvasRgba(page),
        Native({ separator, texts, presses: presses.slice(0, -1) }).rgba);
      await page.close();
    });
  }

  test("every button works again after OK", async () => {
    const { page } = await Open();
    await Click(page, "ButtonACP");
    await CloseErrorBox(page);
    await PressAll(page, ["trace", "acp", "afd"]);
    AssertSamePicture(await CanvasRgba(page), Native({ presses: ["acp", "trace", "acp", "afd"] }).rgba);
    await page.close();
  });
});

describe("the decimal separator", () => {
  test("a point locale reads 0.5 and 2.0 as a comma locale reads the defaults", async () => {
    const { page } = await Open({ locale: "en-US" });
    await SetTexts(page, { eTheta1: "0.5", eTheta2: "2.0" });
    await PressAll(page, ["trace", "acp"]);
    AssertSamePicture(await CanvasRgba(page), Native({ presses: ["trace", "acp"] }).rgba);
    await page.close();
  });

  test("read again when the languages change", async () => {
    const { page, session } = await Open({ locale: "en-US" });
    await session.send("Emulation.setLocaleOverride", {});
    await session.send("Emulation.setLocaleOverride", { locale: "de-DE" });
    await page.evaluate(() => window.dispatchEvent(new Event("languagechange")));
    const result = await Click(page, "ButtonTrace");
    assert.equal(result.Succeeded, true);
    AssertSamePicture(await CanvasRgba(page), Native({ presses: ["trace"] }).rgba);
    await page.close();
  });
});

describe("the keyboard", () => {
  test("focus starts on Trace, Tab follows the tab order and Shift+Tab goes back", async () => {
    const { page } = await Open();
    const seen = [await Focused(page)];
    for (let i = 1; i < TabOrder.length; i++) {
      await page.keyboard.press("Tab");
      seen.push(await Focused(page));
    }
    assert.deepEqual(seen, TabOrder);
    await page.keyboard.down("Shift");
    await page.keyboard.press("Tab");
    await page.keyboard.up("Shift");
    assert.equal(await Focused(page), TabOrder.at(-2));
    await page.close();
  });

  const keys = [
    { name: "Enter right after start-up presses Trace", key: "Enter", presses: ["trace"] },
    { name: "Space right after start-up presses Trace", key: "Space", presses: ["trace"] },
    { name: "Enter on ACP presses ACP", focus: "ButtonACP", key: "Enter", presses: ["trace", "acp"] },
    { name: "Space on AFD presses AFD", focus: "ButtonAFD", key: "Space", presses: ["trace", "afd"] },
  ];
  for (const { name, focus, key, presses } of keys) {
    test(name, async () => {
      const { page } = await Open();
      if (focus) {
        await Click(page, "ButtonTrace");
        await page.focus(`#${focus}`);
      }
      const before = await Presses(page);
      await page.keyboard.press(key);
      await page.waitForFunction((count) => window.DemoBivista.Presses > count, {}, before);
      AssertSamePicture(await CanvasRgba(page), Native({ presses }).rgba);
      await page.close();
    });
  }

  test("Enter in an edit box presses nothing", async () => {
    const { page } = await Open();
    for (const id of ["eNbPoints", "eTheta2"]) {
      await page.focus(`#${id}`);
      await page.keyboard.press("Enter");
    }
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 100)));
    assert.equal(await Presses(page), 0);
    assert.equal(await Focused(page), "eTheta2");
    AssertSamePicture(await CanvasRgba(page), Native().rgba);
    await page.close();
  });
});

describe("the busy cursor", () => {
  // The page's busy state at each of its changes during one press, in order.
  async function BusyStatesDuring(page, id) {
    await page.evaluate(() => {
      window.BusyStates = [];
      window.BusyObserver?.disconnect();
      window.BusyObserver = new MutationObserver((records) => {
        for (const record of records)
          window.BusyStates.push(!(record.oldValue ?? "").split(" ").includes("busy"));
      });
      window.BusyObserver.observe(document.documentElement,
        { attributeFilter: ["class"], attributeOldValue: true });
    });
    await Click(page, id);
    return page.evaluate(() => window.BusyStates);
  }

  for (const points of [1000, 2500000]) {
    test(`on while a handler runs, off afterwards, at ${points} points per cloud`, async () => {
      const { page } = await Open();
      await SetTexts(page, { eNbPoints: String(points) });
      assert.deepEqual(await BusyStatesDuring(page, "ButtonTrace"), [true, false]);
      assert.deepEqual(await BusyStatesDuring(page, "ButtonAFD"), [true, false]);
      await page.close();
    });
  }

  test("on in the click's own task, with no frame waited for", async () => {
    const { page } = await Open();
    await SetTexts(page, { eNbPoints: "2500000" });
    await page.evaluate(() => {
      document.getElementById("ButtonAFD").addEventListener("click", () => {
        window.BusyAtClick = document.documentElement.classList.contains("busy");
      });
    });
    await Click(page, "ButtonTrace");
    await Click(page, "ButtonAFD");
    assert.equal(await page.evaluate(() => window.BusyAtClick), true);
    await page.close();
  });

  test("the wait cursor over every control while busy", async () => {
    const { page } = await Open();
    const cursors = await page.evaluate(() => {
      const ids = ["PaintBox1", "Label3", "ButtonTrace", "eNbPoints"];
      const read = () => ids.map((id) => getComputedStyle(document.getElementById(id)).cursor);
      const idle = read();
      document.documentElement.classList.add("busy");
      const busy = read();
      document.documentElement.classList.remove("busy");
      return { idle, busy };
    });
    assert.deepEqual(cursors.busy, ["wait", "wait", "wait", "wait"]);
    assert.ok(!cursors.idle.includes("wait"), `idle cursors: ${cursors.idle}`);
    await page.close();
  });
});

describe("the known colours", () => {
  // As the screen shows them, R, G, B: each press adds only its own colour to the picture.
  const White = "ffffff";
  const cases = [
    { name: "cloud 1 blue", texts: { eX2: "100000" }, presses: ["trace"], colour: "0000ff" },
    { name: "cloud 2 red", texts: { eX1: "100000" }, presses: ["trace"], colour: "ff0000" },
    { name: "the ACP axis maroon", presses: ["trace", "acp"], colour: "800000" },
    { name: "the AFD axis olive", presses: ["trace", "afd"], colour: "808000" },
  ];
  const Colours = (rgba) => Array.from({ length: rgba.length / 4 },
    (_, p) => rgba.subarray(4 * p, 4 * p + 3).toString("hex"));
  for (const { name, texts = {}, presses, colour } of cases) {
    test(name, async () => {
      const { page } = await Open();
      await SetTexts(page, texts);
      await PressAll(page, presses.slice(0, -1));
      const before = presses.length > 1 ? Colours(await ShownBitmap(page, 1)) : null;
      await PressAll(page, presses.slice(-1));
      const after = Colours(await ShownBitmap(page, 1));
      let changed = 0;
      after.forEach((shown, p) => {
        if (shown !== (before ? before[p] : White)) {
          changed++;
          assert.equal(shown, colour, `pixel (${p % Width}, ${Math.floor(p / Width)})`);
        }
      });
      assert.ok(changed >= 100, `only ${changed} pixels in ${colour}`);
      await page.close();
    });
  }
});

describe("any text, whole and fast", () => {
  // From the click to the error box on screen, for the report; the bound only catches a page
  // that lays the text out a character at a time (minutes).
  for (const length of [1e6, 1e7]) {
    test(`${length} digits: the message whole, scrolled, selectable`, { timeout: 120000 }, async () => {
      const { page } = await Open();
      await page.evaluate((count) => {
        document.getElementById("eNbPoints").value = "7".repeat(count);
        window.Shown = null;
        document.getElementById("ButtonTrace").addEventListener("click", (event) => {
          new MutationObserver((records, observer) => {
            observer.disconnect();
            requestAnimationFrame(() => setTimeout(() => { window.Shown = performance.now() - event.timeStamp; }));
          }).observe(document.getElementById("ErrorBox"), { attributeFilter: ["open"] });
        }, { once: true });
      }, length);
      await page.click("#ButtonTrace");
      await page.waitForFunction(() => window.Shown !== null, { timeout: 60000 });
      const shown = await page.evaluate(() => window.Shown);
      console.log(`# ${length} characters: ${shown.toFixed(1)} ms from the click to the error box`);
      assert.ok(shown < 20000, `${shown} ms`);
      const seen = await page.evaluate(async () => {
        const text = document.getElementById("ErrorText");
        const message = `'${document.getElementById("eNbPoints").value}' n'est pas une valeur entière correcte.`;
        const whole = text.textContent === message;
        // The end scrolled into view is laid out there; the pieces take their own heights as
        // they show, so the end moves a little until they have.
        const Frame = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
        for (let i = 0, last = -1; i < 10 && text.scrollTop !== last; i++) {
          last = text.scrollTop;
          text.scrollTop = text.scrollHeight;
          await Frame();
        }
        const last = text.lastElementChild.firstChild;
        const range = document.createRange();
        range.setStart(last, last.length - 1);
        range.setEnd(last, last.length);
        const glyph = range.getBoundingClientRect();
        const view = text.getBoundingClientRect();
        const endShown = glyph.width > 0 && glyph.top >= view.top && glyph.bottom <= view.bottom;
        // Selected and copied, it is the message as it is.
        range.selectNodeContents(text);
        getSelection().removeAllRanges();
        getSelection().addRange(range);
        const clipboard = new DataTransfer();
        text.dispatchEvent(new ClipboardEvent("copy", { clipboardData: clipboard, bubbles: true }));
        return { whole, endShown, copied: clipboard.getData("text/plain") === message,
          scrolls: text.scrollHeight > text.clientHeight, focusable: text.tabIndex === 0 };
      });
      assert.deepEqual(seen, { whole: true, endShown: true, copied: true, scrolls: true, focusable: true });
      await page.close();
    });
  }
});

describe("queued presses", () => {
  const Long = "10000000";

  test("presses made during a press run afterwards in order, each error box after the earlier", async () => {
    const { page } = await Open();
    const steps = [{ eNbPoints: Long }, "trace", { eNbPoints: "abc" }, "trace", { eNbPoints: "x" }, "trace", "acp"];
    for (const step of steps) {
      if (typeof step === "string")
        await page.click(`#${ButtonOf[step]}`);
      else
        await SetTexts(page, step);
    }
    assert.equal(await Presses(page), 0, "the clicks came during the first press");
    // The failed Trace leaves no clouds: the queued ACP fails too, a third box after the second.
    const native = Native({ steps });
    assert.equal(native.messages.length, 3);
    for (const [index, message] of native.messages.entries()) {
      // The next press waits for OK.
      await page.waitForFunction((count) => document.getElementById("ErrorBox").open &&
        window.DemoBivista.Presses === count, { timeout: 60000 }, index + 2);
      assert.equal((await ErrorBox(page)).Text, message);
      await page.click("#ErrorOK");
    }
    await page.waitForFunction(() => !document.getElementById("ErrorBox").open);
    assert.deepEqual(await page.evaluate(() => window.DemoBivista.Log),
      ["ButtonTrace ok", "ButtonTrace failed", "ButtonTrace failed", "ButtonACP failed"]);
    // A failed handler asks for no repaint: the screen keeps the first Trace's picture.
    AssertSamePicture(await CanvasRgba(page), Native({ steps: steps.slice(0, 2) }).rgba);
    await page.close();
  });

  test("keystrokes echo during a long press", { timeout: 120000 }, async () => {
    const { page } = await Open();
    await SetTexts(page, { eNbPoints: Long });
    await page.evaluate(() => {
      window.Echo = null;
      const box = document.getElementById("eX1");
      box.addEventListener("keydown", (event) => {
        const pressed = event.timeStamp;
        box.addEventListener("input", () => requestAnimationFrame(() => {
          window.Echo = { Milliseconds: performance.now() - pressed, Presses: window.DemoBivista.Presses,
            Busy: document.documentElement.classList.contains("busy") };
        }), { once: true });
      }, { once: true });
    });
    await page.click("#ButtonTrace");
    await page.focus("#eX1");
    await page.keyboard.press("End");
    await page.keyboard.type("7");
    await page.waitForFunction(() => window.Echo !== null);
    const echo = await page.evaluate(() => window.Echo);
    console.log(`# a keystroke's echo during a ${Long}-point press: ${echo.Milliseconds.toFixed(1)} ms`);
    assert.deepEqual([echo.Presses, echo.Busy], [0, true], "the echo came during the press");
    assert.equal(await page.$eval("#eX1", (box) => box.value), "1507");
    await page.waitForFunction(() => window.DemoBivista.Presses === 1, { timeout: 60000 });
    await page.close();
  });
});

describe("installed and offline", () => {
  // A browser context of its own, with the page visited once and its service worker in charge.
  async function Visited(origin = Server.Origin) {
    const context = await Browser.createBrowserContext();
    const { page } = await Open({ context, origin });
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 30000 });
    await page.close();
    return context;
  }

  test("Chromium finds it installable, with its icons at 192 and 512 pixels", async () => {
    const { page, session } = await Open();
    assert.deepEqual((await session.send("Page.getInstallabilityErrors")).installabilityErrors, []);
    const manifest = JSON.parse(readFileSync(join(Site, "manifest.webmanifest"), "utf8"));
    assert.equal(manifest.name, "DemoBivista");
    assert.equal(manifest.display, "standalone");
    assert.deepEqual(manifest.icons.map(({ src, sizes }) => {
      const { width, height } = DecodePng(readFileSync(join(Site, src)));
      return [sizes, `${width}x${height}`];
    }), [["192x192", "192x192"], ["512x512", "512x512"]]);
    await page.close();
  });

  test("after one visit it loads and works with no network", async () => {
    // A server of its own, so that only this visit's requests count; the first visit's last
    // ones, which may come after its service worker is in charge, are waited out.
    const server = await Serve(Site);
    const context = await Visited(server.Origin);
    while (Date.now() - server.Last < 1000)
      await new Promise((resolve) => setTimeout(resolve, 200));
    const asked = server.Requests;
    const { page } = await Open({ context, origin: server.Origin, offline: true });
    const presses = ["trace", "acp", "afd"];
    await PressAll(page, presses);
    AssertSamePicture(await CanvasRgba(page), Native({ presses }).rgba);
    assert.equal(server.Requests, asked, `the server was asked for ${server.Paths.slice(asked).join(", ")}`);
    await context.close();
    await server.Close();
  });

  test("a new build replaces the cached one on the next visit", async () => {
    const root = TemporaryFolder("demobivista-site-");
    cpSync(Site, root, { recursive: true });
    const server = await Serve(root);
    const context = await Visited(server.Origin);
    const Rebuild = (file, change) => writeFileSync(join(root, file), change(readFileSync(join(root, file), "utf8")));
    Rebuild("index.html", (text) => text.replace("<title>", '<meta name="build" content="2">\n<title>'));
    Rebuild("sw.js", (text) => text.replace(/const Build = "(\w+)"/, 'const Build = "$1-2"'));
    const { page } = await Open({ context, origin: server.Origin, ready: false });
    await page.waitForFunction(() => document.querySelector('meta[name="build"]') !== null, { timeout: 30000 });
    await page.waitForFunction(() => document.documentElement.dataset.ready === "true");
    assert.deepEqual(await page.evaluate(() => caches.keys()),
      [`demobivista-${readFileSync(join(root, "sw.js"), "utf8").match(/const Build = "([\w-]+)"/)[1]}`]);
    await context.close();
    await server.Close();
  });

  // A second build that differs from the first in one WebAssembly module alone (a custom section
  // added, which changes no behaviour), its service worker named as scripts/web.sh names it.
  test("a new build that changes only a WebAssembly module reaches an installed page", async () => {
    const root = TemporaryFolder("demobivista-site-");
    cpSync(Site, root, { recursive: true });
    const server = await Serve(root);
    const context = await Visited(server.Origin);
    const BuildOf = () => readFileSync(join(root, "sw.js"), "utf8").match(/const Build = "(\w+)"/)[1];
    const first = BuildOf();
    const module = join(root, "kvzcore-simd.wasm");
    const section = Buffer.from([0, 9, 8, ...Buffer.from("rebuilt!")]);
    writeFileSync(module, Buffer.concat([readFileSync(module), section]));
    const script = fileURLToPath(new URL("../../scripts/web-worker.sh", import.meta.url));
    const written = spawnSync("bash", [script, root], { encoding: "utf8" });
    assert.equal(written.status, 0, written.stderr);
    const second = BuildOf();
    assert.notEqual(second, first, "the cache name does not cover the module");
    // The page counts its loads: the new worker, once in charge, reloads a page nobody has used.
    const { page } = await Open({ context, origin: server.Origin, ready: false,
      prepare: () => { sessionStorage.Loads = String(Number(sessionStorage.Loads ?? 0) + 1); } });
    await page.waitForFunction(async (name) => (await caches.keys()).join() === `demobivista-${name}` &&
      Number(sessionStorage.Loads) >= 2 && document.documentElement.dataset.ready === "true",
    { timeout: 60000 }, second);
    const cached = await page.evaluate(async (name) =>
      (await (await (await caches.open(`demobivista-${name}`)).match("./kvzcore-simd.wasm")).arrayBuffer()).byteLength, second);
    assert.equal(cached, readFileSync(module).length, "the cached module is not the new one");
    await PressAll(page, ["trace", "acp"]);
    AssertSamePicture(await CanvasRgba(page), Native({ presses: ["trace", "acp"] }).rgba);
    await context.close();
    await server.Close();
  });

  const unserved = [
    { name: "opened as a file", url: () => `file://${Site}/index.html` },
    { name: "the script refused", blocked: "/demobivista.js" },
    { name: "the worker refused", blocked: "/kvzworker.js" },
    { name: "the module refused", blocked: "/kvzcore-simd.mjs" },
    { name: "the WebAssembly refused", blocked: "/kvzcore-simd.wasm" },
  ];
  for (const { name, url, blocked } of unserved) {
    test(`a word in French where it cannot run: ${name}`, async () => {
      const context = await Browser.createBrowserContext();
      if (blocked)
        Server.Blocked.add(blocked);
      try {
        const { page } = await Open({ context, url: url?.(), ready: false });
        await page.waitForFunction(() => document.documentElement.classList.contains("unserved"), { timeout: 30000 });
        const seen = await page.evaluate(() => ({
          word: document.getElementById("Unserved").innerText,
          shown: document.getElementById("Unserved").checkVisibility(),
          controls: document.getElementById("Client").checkVisibility(),
          busy: document.documentElement.classList.contains("busy"),
        }));
        assert.match(seen.word, /doit être servie/);
        assert.match(seen.word, /bash scripts\/web\.sh/);
        assert.deepEqual([seen.shown, seen.controls, seen.busy], [true, false, false]);
      } finally {
        Server.Blocked.delete(blocked);
        await context.close();
      }
    });
  }
});

describe("a phone", () => {
  const phones = [
    { width: 360, height: 740, deviceScaleFactor: 3 },
    { width: 360, height: 640, deviceScaleFactor: 2 },
    { width: 390, height: 844, deviceScaleFactor: 3 },
    { width: 412, height: 915, deviceScaleFactor: 2.625 },
    { width: 430, height: 932, deviceScaleFactor: 3 },
  ];
  for (const phone of phones) {
    const name = `${phone.width} × ${phone.height} at ${phone.deviceScaleFactor}`;
    test(`${name}: no sideways scrolling, boxes for a finger, the numeric keyboard, the picture exact`, async () => {
      const viewport = { ...phone, isMobile: true, hasTouch: true };
      const { page } = await Open({ viewport });
      const layout = await page.evaluate(() => ({
        overflow: document.documentElement.scrollWidth - document.documentElement.clientWidth,
        small: [...document.querySelectorAll("#Client input, #Client button")].filter((element) => {
          const r = element.getBoundingClientRect();
          return r.width < 24 || r.height < 24;
        }).map((element) => element.id),
        keyboards: Object.fromEntries([...document.querySelectorAll("#Client input")]
          .map((box) => [box.id, box.inputMode])),
      }));
      assert.equal(layout.overflow, 0, "the page scrolls sideways");
      assert.deepEqual(layout.small, []);
      for (const [id, mode] of Object.entries(layout.keyboards))
        assert.equal(mode, id.startsWith("eTheta") ? "decimal" : "numeric", id);
      const presses = ["trace", "acp", "afd"];
      await PressAll(page, presses);
      AssertSamePicture(await ShownBitmap(page, phone.deviceScaleFactor), Native({ presses }).rgba);
      if (process.env.KVZ_WEB_PHONE_SCREENSHOT && phone.width === 390) {
        const height = await page.evaluate(() => Math.ceil(document.getElementById("Client").getBoundingClientRect().bottom));
        writeFileSync(process.env.KVZ_WEB_PHONE_SCREENSHOT,
          await page.screenshot({ clip: { x: 0, y: 0, width: phone.width, height } }));
      }
      await page.close();
    });
  }
});

describe("accessibility", () => {
  test("each control named as in the window", async () => {
    const { page } = await Open();
    const expected = {
      eNbPoints: "Nombre de points", eX1: "Nuage 1, Centre X", eY1: "Nuage 1, Centre Y",
      eMajor1: "Nuage 1, Major", eMinor1: "Nuage 1, Minor", eTheta1: "Nuage 1, Theta",
      eX2: "Nuage 2, Centre X", eY2: "Nuage 2, Centre Y", eMajor2: "Nuage 2, Major",
      eMinor2: "Nuage 2, Minor", eTheta2: "Nuage 2, Theta",
      ButtonTrace: "Trace", ButtonACP: "ACP", ButtonAFD: "AFD", Picture: "Dessin",
    };
    const names = {};
    for (const id of Object.keys(expected)) {
      const node = await page.accessibility.snapshot({ root: await page.$(`#${id}`), interestingOnly: false });
      names[id] = node?.name;
    }
    assert.deepEqual(names, expected);
    await page.close();
  });

  // axe-core's rules: no violation of serious or critical impact.
  const views = [
    { name: "the page" },
    { name: "the page on a phone", viewport: { width: 360, height: 740, deviceScaleFactor: 3, isMobile: true, hasTouch: true } },
    { name: "the open error box", texts: { eNbPoints: "abc" } },
    { name: "the open error box with a long message", texts: { eNbPoints: "7".repeat(100000) } },
    { name: "the page after Trace, ACP and AFD, described", presses: ["trace", "acp", "afd"] },
  ];
  for (const { name, viewport = null, texts = null, presses = [] } of views) {
    test(`axe-core finds nothing serious in ${name}`, async () => {
      const { page } = await Open({ viewport });
      await PressAll(page, presses);
      if (texts) {
        await SetTexts(page, texts);
        await Click(page, "ButtonTrace");
        assert.equal((await ErrorBox(page)).Open, true);
      }
      await page.addScriptTag({ path: AxeScript });
      const violations = await page.evaluate(async () => {
        const { violations } = await window.axe.run(document, { resultTypes: ["violations"] });
        return violations.filter((v) => v.impact === "serious" || v.impact === "critical")
          .map((v) => `${v.id} (${v.impact}): ${v.nodes.map((node) => node.target.join(" ")).join(", ")}`);
      });
      assert.deepEqual(violations, []);
      await page.close();
    });
  }
});

describe("a slow first visit and a long message", () => {
  test("a press clicked while the core still loads runs once it has loaded, with no other click", async () => {
    const server = await Serve(Site);
    server.Delays.set("/kvzcore-simd.wasm", 3000);
    const context = await Browser.createBrowserContext();
    const { page } = await Open({ context, origin: server.Origin, ready: false });
    await page.waitForSelector("#ButtonTrace");
    assert.notEqual(await page.evaluate(() => document.documentElement.dataset.ready), "true",
      "the core loaded before the click");
    await page.click("#ButtonTrace");
    await page.waitForFunction(() => window.DemoBivista.Presses === 1, { timeout: 60000 });
    assert.deepEqual(await page.evaluate(() => window.DemoBivista.Log), ["ButtonTrace ok"]);
    AssertSamePicture(await CanvasRgba(page), Native({ presses: ["trace"] }).rgba);
    await context.close();
    await server.Close();
  });

  test("an emoji cut between two pieces of a long message shows whole", async () => {
    const { page } = await Open();
    // The message starts with a quote: the emoji's first half is the first piece's last unit.
    const text = `${"7".repeat(4094)}\u{1F600}${"7".repeat(50)}`;
    await SetTexts(page, { eNbPoints: text });
    await Click(page, "ButtonTrace");
    const pieces = await page.$$eval("#ErrorText > div", (divs) => divs.map((div) => div.textContent));
    const message = `'${text}' n'est pas une valeur entière correcte.`;
    assert.equal(message.charCodeAt(4095), 0xd83d);
    assert.equal(pieces.join(""), message);
    assert.ok(pieces.length >= 2);
    for (const [i, piece] of pieces.entries())
      assert.ok(!/[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/.test(piece),
        `piece ${i} holds half a character`);
    assert.ok(pieces[0].endsWith("\u{1F600}"));
    await CloseErrorBox(page);
    await page.close();
  });
});

describe("the picture in words", () => {
  // Every text the live region says, in order, from the start.
  async function Listen(page) {
    await page.evaluate(() => {
      window.Said = [];
      new MutationObserver(() => {
        const text = document.getElementById("PictureNews").textContent;
        if (text !== "")
          window.Said.push(text);
      }).observe(document.getElementById("PictureNews"), { childList: true, characterData: true, subtree: true });
    });
  }
  const Said = (page) => page.evaluate(() => window.Said);
  // The live region's texts once it has said count of them.
  async function Spoken(page, count) {
    await page.waitForFunction((n) => window.Said.length >= n, { timeout: 30000 }, count);
    return Said(page);
  }
  // The page asks for the description once the picture is shown: count of them come.
  const Descriptions = (page, count) =>
    page.waitForFunction((n) => window.DemoBivista.Descriptions >= n, { timeout: 30000 }, count);
  const Described = async (page) => ({
    text: await page.$eval("#PictureDescription", (p) => p.textContent),
    accessible: (await page.accessibility.snapshot({ root: await page.$("#Picture"), interestingOnly: false }))?.description,
  });

  test("the canvas described and the live region after each press, a failed one keeping both", async () => {
    const { page } = await Open();
    await Listen(page);
    const startUp = NativeDescription();
    assert.match(startUp, /le dessin de départ/);
    await Descriptions(page, 1);
    assert.deepEqual(await Described(page), { text: startUp, accessible: startUp });
    const steps = [];
    const said = [];
    for (const step of ["trace", "acp", "afd", "afd", { eNbPoints: "x" }, "trace", "acp", { eNbPoints: "300" }, "trace"]) {
      steps.push(step);
      if (typeof step !== "string") {
        await SetTexts(page, step);
        continue;
      }
      const result = await Click(page, ButtonOf[step]);
      if (!result.Succeeded)
        await CloseErrorBox(page);
      const expected = NativeDescription({ steps });
      // Said after each press that succeeded, the same words again included; nothing new after a
      // failed one, whose error box speaks.
      if (result.Succeeded)
        said.push(expected);
      await Descriptions(page, said.length + 1);
      assert.deepEqual(await Described(page), { text: expected, accessible: expected }, `after ${steps.length} steps`);
      assert.deepEqual(await Spoken(page, said.length), said, `after ${steps.length} steps`);
    }
    for (const [i, text] of said.slice(0, 3).entries())
      console.log(`# the live region after ${["Trace", "ACP", "AFD"][i]}: ${text}`);
    assert.match(said[2], /Axe ACP en marron, à \d+,\d° de l'horizontale.* Axe AFD en olive, à \d+,\d°/);
    assert.match(said.at(-1), /300 points.* Aucun axe\.$/);
    await page.close();
  });

  test("the point locale's separator in the angles, in the worker and on the page's thread", async () => {
    const texts = { eTheta1: "0.5", eTheta2: "2.0" };
    const expected = NativeDescription({ separator: ".", texts, presses: ["trace", "acp"] });
    assert.match(expected, /à \d+\.\d° de l'horizontale/);
    for (const [thread, prepare] of [["worker", null], ["page", () => { delete window.Worker; }]]) {
      const { page } = await Open({ locale: "en-US", prepare });
      assert.equal(await page.evaluate(() => window.DemoBivista.Thread), thread);
      await Listen(page);
      await SetTexts(page, texts);
      await PressAll(page, ["trace", "acp"]);
      assert.deepEqual(await Spoken(page, 2),
        [NativeDescription({ separator: ".", texts, presses: ["trace"] }), expected], thread);
      await page.close();
    }
  });

  test("nothing said while a press is still waiting, then the last picture once", async () => {
    const { page } = await Open();
    await Listen(page);
    const texts = { eNbPoints: "10000000" };
    await SetTexts(page, texts);
    for (const id of ["ButtonTrace", "ButtonACP", "ButtonAFD"])
      await page.click(`#${id}`);
    assert.equal(await Presses(page), 0, "the clicks came during the first press");
    await page.waitForFunction(() => window.DemoBivista.Presses === 3, { timeout: 120000 });
    await Descriptions(page, 4);
    assert.deepEqual(await Spoken(page, 1), [NativeDescription({ texts, presses: ["trace", "acp", "afd"] })]);
    await page.close();
  });
});

describe("memory", () => {
  test("Trace after Trace on large clouds gives back what the last one took", async () => {
    const { page } = await Open();
    await SetTexts(page, { eNbPoints: "200000" });
    const sizes = [];
    for (let i = 0; i < 6; i++)
      sizes.push((await Click(page, "ButtonTrace")).MemoryBytes);
    assert.equal(sizes[5], sizes[1], `the memory grew press after press: ${sizes.join(", ")}`);
    await page.close();
  });
});

describe("timings", () => {
  // Medians and minimums of the milliseconds from the click to the picture, reported beside the
  // native core's (on a shared machine the minimum is the figure least moved by other work);
  // the bounds here only catch a page that hangs. With KVZ_WEB_NATIVE_BENCH, every press at
  // 10^6 points sits between two runs of the same press natively and is divided by their mean,
  // so that both sides meet the same load from the machine's other work, which changes its
  // speed over seconds (the native ACP went from 4.8 to 8 ms and back); the ratio is the median
  // of the presses' ratios. Each button is pressed once untimed first, as the native benchmark
  // runs its press before it times it: the first press at a size grows the module's memory and
  // touches its pages, which a user meets once, not at each press.
  const timings = {};
  after(() => {
    if (process.env.KVZ_WEB_TIMINGS)
      writeFileSync(process.env.KVZ_WEB_TIMINGS, JSON.stringify(timings, null, 2));
  });

  const Median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

  // The native press's milliseconds, the mean of a few runs in one process after 50 ms of
  // untimed ones: a new process's first Trace at 10^6 points can take 150 ms faulting its
  // clouds' pages in, and the benchmark would then report that one run alone.
  function NativeMilliseconds(name, points) {
    const filter = `^BM_Web${name === "Trace" ? "" : "Axis/"}${name}/${points}$`;
    const run = spawnSync(NativeBench, [`--benchmark_filter=${filter}`, "--benchmark_format=json",
      "--benchmark_min_time=0.1", "--benchmark_min_warmup_time=0.05"], { encoding: "utf8" });
    assert.equal(run.status, 0, run.stderr);
    return JSON.parse(run.stdout).benchmarks[0].real_time;
  }

  // The medians and minimums from the click event and from the handler's start to the picture,
  // and, paired, the median ratio to the native press.
  async function Measure(page, name, id, points, repeats, paired) {
    const fromClick = [];
    const fromHandler = [];
    const ratios = [];
    assert.equal((await Click(page, id)).Succeeded, true, `${id} failed`);
    const native = paired && NativeBench ? () => NativeMilliseconds(name, points) : null;
    let before = native?.();
    for (let i = 0; i < repeats; i++) {
      const result = await Click(page, id);
      assert.equal(result.Succeeded, true, `${id} failed`);
      fromClick.push(result.Milliseconds);
      fromHandler.push(result.HandlerMilliseconds);
      if (native) {
        const after = native();
        ratios.push((2 * result.Milliseconds) / (before + after));
        before = after;
      }
    }
    return {
      Click: Median(fromClick), Handler: Median(fromHandler),
      MinClick: Math.min(...fromClick), MinHandler: Math.min(...fromHandler),
      ...(ratios.length ? { PairedRatio: Median(ratios) } : {}),
    };
  }

  for (const { points, repeats, bound } of [
    { points: 1000, repeats: 21, bound: 1000 },
    { points: 1000000, repeats: 9, bound: 120000 },
  ]) {
    test(`Trace, ACP and AFD at ${points} points per cloud`, { timeout: 600000 }, async () => {
      const { page } = await Open();
      await SetTexts(page, { eNbPoints: String(points) });
      const row = {};
      for (const [name, id] of [["Trace", "ButtonTrace"], ["ACP", "ButtonACP"], ["AFD", "ButtonAFD"]]) {
        row[name] = await Measure(page, name, id, points, repeats, points > 1000);
        assert.ok(row[name].Click < bound, `${name} took ${row[name].Click} ms`);
      }
      timings[points] = row;
      console.log(`# browser, ${points} points per cloud: ` +
        Object.entries(row).map(([k, v]) => `${k} ${v.Click.toFixed(2)} ms ` +
          `(handler ${v.Handler.toFixed(2)} ms)`).join(", "));
      const presses = ["trace", "acp", "afd"].flatMap((press) => Array(repeats + 1).fill(press));
      AssertSamePicture(await CanvasRgba(page),
        Native({ texts: { eNbPoints: String(points) }, presses }).rgba);
      await page.close();
    });
  }
});
