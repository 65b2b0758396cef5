// The web page in headless chromium, checked against the core run natively through the same
// functions (kvz_web_reference). Needs KVZ_WEB_SITE (the built page) and KVZ_WEB_REFERENCE;
// scripts/test-web.sh sets both.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import puppeteer from "puppeteer-core";
import { DecodePng } from "./png.mjs";
import { StartServer } from "./server.mjs";

const Site = process.env.KVZ_WEB_SITE;
const Reference = process.env.KVZ_WEB_REFERENCE;
// The native benchmark of the page's presses (kvz_web_bench), when set: each timed press in the
// browser is then followed by a run of the same press natively.
const NativeBench = process.env.KVZ_WEB_NATIVE_BENCH;
const Chromium = process.env.CHROMIUM || "/usr/bin/chromium";
const Width = 473;
const Height = 369;
const Seed = 7;
const TabOrder = ["ButtonTrace", "ButtonACP", "ButtonAFD", "eNbPoints", "eX1", "eY1", "eX2",
  "eY2", "eMajor1", "eMajor2", "eMinor1", "eMinor2", "eTheta1", "eTheta2"];

let Browser;
let Server;
let Profile;

before(async () => {
  assert.ok(Site && Reference, "KVZ_WEB_SITE and KVZ_WEB_REFERENCE must be set");
  Server = await StartServer(Site);
  Profile = mkdtempSync(join(tmpdir(), "demobivista-chromium-"));
  const args = ["--disable-gpu", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", `--user-data-dir=${Profile}`];
  if (process.getuid && process.getuid() === 0)
    args.push("--no-sandbox");
  Browser = await puppeteer.launch({ executablePath: Chromium, headless: true, args });
});

after(async () => {
  await Browser?.close();
  await Server?.Close();
  if (Profile)
    rmSync(Profile, { recursive: true, force: true });
});

// The native picture and error box texts after the given texts and presses.
function Native({ seed = Seed, separator = ",", texts = {}, presses = [] } = {}) {
  const args = [String(seed), separator];
  for (const [field, text] of Object.entries(texts))
    args.push(`${field}=${text}`);
  args.push(...presses);
  const run = spawnSync(Reference, args, { maxBuffer: 64 << 20 });
  assert.equal(run.status, 0, run.stderr.toString());
  const messages = run.stderr.toString().split("\n").filter((line) => line !== "");
  return { rgba: run.stdout, messages };
}

// A fresh page in the given locale and at the given device pixel ratio, started up; without
// simd, the page finds that the browser has no WebAssembly SIMD.
async function Open({ locale = "fr-FR", seed = Seed, ratio = 1, simd = true } = {}) {
  const page = await Browser.newPage();
  if (!simd)
    await page.evaluateOnNewDocument(() => { WebAssembly.validate = () => false; });
  const requests = [];
  page.on("request", (request) => requests.push(request.url()));
  const session = await page.createCDPSession();
  await session.send("Emulation.setLocaleOverride", { locale });
  await page.setViewport({ width: 720, height: 480, deviceScaleFactor: ratio });
  const query = seed === null ? "" : `?seed=${seed}`;
  await page.goto(`${Server.Origin}/index.html${query}`);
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
// scale × scale device pixels at the drawing area's place.
function ShownBitmap(screen, ratio) {
  const scale = Math.max(1, Math.floor(ratio + 1e-6));
  const left = Math.round(24 * ratio);
  const top = Math.round(32 * ratio);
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
    AssertSamePicture(ShownBitmap(await Screen(page), 1), rgba);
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

  test("on screen, unscaled and square at every zoom", async () => {
    const expected = Native({ presses: ["trace", "acp", "afd"] }).rgba;
    for (const ratio of [1, 1.25, 2, 3]) {
      const { page } = await Open({ ratio });
      await PressAll(page, ["trace", "acp", "afd"]);
      AssertSamePicture(ShownBitmap(await Screen(page), ratio), expected);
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
  // 10^6 points is paired with the same press run natively right after it, so that both meet
  // the same load from the machine's other work, and the ratio is the median of the pairs' ratios.
  const timings = {};
  after(() => {
    if (process.env.KVZ_WEB_TIMINGS)
      writeFileSync(process.env.KVZ_WEB_TIMINGS, JSON.stringify(timings, null, 2));
  });

  const Median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

  // The native press's milliseconds, the median of a few runs in one process.
  function NativeMilliseconds(name, points) {
    const filter = `^BM_Web${name === "Trace" ? "" : "Axis/"}${name}/${points}$`;
    const run = spawnSync(NativeBench, [`--benchmark_filter=${filter}`, "--benchmark_format=json",
      "--benchmark_min_time=0.1"], { encoding: "utf8" });
    assert.equal(run.status, 0, run.stderr);
    return JSON.parse(run.stdout).benchmarks[0].real_time;
  }

  // The medians and minimums from the click event and from the handler's start to the picture,
  // and, paired, the median ratio to the native press.
  async function Measure(page, name, id, points, repeats, paired) {
    const fromClick = [];
    const fromHandler = [];
    const ratios = [];
    for (let i = 0; i < repeats; i++) {
      const result = await Click(page, id);
      assert.equal(result.Succeeded, true, `${id} failed`);
      fromClick.push(result.Milliseconds);
      fromHandler.push(result.HandlerMilliseconds);
      if (paired && NativeBench)
        ratios.push(result.Milliseconds / NativeMilliseconds(name, points));
    }
    return {
      Click: Median(fromClick), Handler: Median(fromHandler),
      MinClick: Math.min(...fromClick), MinHandler: Math.min(...fromHandler),
      ...(ratios.length ? { PairedRatio: Median(ratios) } : {}),
    };
  }

  for (const { points, repeats, bound } of [
    { points: 1000, repeats: 21, bound: 1000 },
    { points: 1000000, repeats: 7, bound: 120000 },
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
      const presses = ["trace", "acp", "afd"].flatMap((press) => Array(repeats).fill(press));
      AssertSamePicture(await CanvasRgba(page),
        Native({ texts: { eNbPoints: String(points) }, presses }).rgba);
      await page.close();
    });
  }
});
