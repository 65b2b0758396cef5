// The window over the core in WebAssembly: the page passes the edit boxes' texts and the
// decimal separator in, runs a button's handler in the core and shows the core's bitmap or
// its error message. The core runs in a module worker, so that the page answers during a long
// press; presses made meanwhile wait in a queue and run afterwards in order, as a window's
// event queue runs its clicks.

const Fields = ["eNbPoints", "eX1", "eY1", "eX2", "eY2", "eMajor1", "eMajor2",
  "eMinor1", "eMinor2", "eTheta1", "eTheta2"];
const Buttons = ["ButtonTrace", "ButtonACP", "ButtonAFD"];
// On the page's own thread, presses of more points than this (both clouds) take a tenth of a
// second or more: they wait for the busy cursor to show before they start.
const LongWorkload = 4000000;
// Messages longer than this show in a scrolled view, laid out a piece at a time.
const LongMessage = 2000;
const PieceLength = 4096;
// The layout of narrow screens (style.css) and its margin around the picture.
const Narrow = matchMedia("(max-width: 687px)");
const NarrowMargin = 8;

const Root = document.documentElement;
const Client = document.getElementById("Client");
const PaintBox = document.getElementById("PaintBox1");
const Canvas = document.getElementById("Picture");
const Context = Canvas.getContext("2d", { alpha: false });
const ErrorBox = document.getElementById("ErrorBox");
const ErrorText = document.getElementById("ErrorText");
const PictureDescription = document.getElementById("PictureDescription");
const PictureNews = document.getElementById("PictureNews");

// For whoever watches the page: the module it loaded and where it runs, how many presses have
// ended and each one's button and success, and the last one's milliseconds from the click
// event and from its start to the picture, and the size of the core's memory after it; how
// many descriptions have come.
const Watch = {
  Module: "", Thread: "", Presses: 0, Log: [], Button: "", Succeeded: false, Milliseconds: 0,
  HandlerMilliseconds: 0, MemoryBytes: 0, Descriptions: 0,
};
window.DemoBivista = Watch;

let Core = null;
// The query that tells when the device pixel ratio changes from the one the picture is fitted to.
let RatioQuery = null;
let Separator = ".";
const Queue = [];
let Running = false;
// Whether a press has changed the description since the live region last said it, and how
// many descriptions asked for have not come yet.
let Unsaid = false;
let Awaited = 0;
// Whether the user has typed or pressed: a new build then waits for the next visit.
let Touched = false;

function SetBusy(on) {
  if (Root.classList.contains("busy") !== on)
    Root.classList.toggle("busy", on);
}

function ReadDecimalSeparator() {
  const part = new Intl.NumberFormat().formatToParts(0.5).find((p) => p.type === "decimal");
  Separator = part ? part.value : ".";
}

// A frame for the busy style to apply, then a little longer: Chromium updates the cursor 20 ms
// after a change of style, on the main thread, which the core then holds until it ends.
function BusyCursorShown() {
  return new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 25)));
}

// The core in a module worker: requests answered in order, each a promise. Null where the
// browser has no module workers (it does not read the type it is given).
function WorkerCore(module) {
  if (typeof Worker !== "function")
    return null;
  let modules = false;
  let worker;
  try {
    worker = new Worker(new URL("./kvzworker.js", import.meta.url),
      { get type() { modules = true; return "module"; } });
  } catch {
    return null;
  }
  if (!modules) {
    worker.terminate();
    return null;
  }
  const waiting = new Map();
  let next = 0;
  // A reply comes twice where the worker has the channel too: the first one is taken.
  const Receive = ({ data }) => {
    if (!waiting.has(data.Id))
      return;
    const { resolve, reject } = waiting.get(data.Id);
    waiting.delete(data.Id);
    if (data.Failure !== undefined)
      reject(new Error(data.Failure));
    else
      resolve(data.Reply);
  };
  worker.addEventListener("message", Receive);
  // The replies' channel, named for this page alone: the page's other tabs have their own.
  const channel = ReplyChannel();
  channel?.addEventListener("message", Receive);
  worker.addEventListener("error", (event) => {
    event.preventDefault();
    for (const { reject } of waiting.values())
      reject(new Error(event.message || "the worker did not start"));
    waiting.clear();
  });
  const Ask = (request) => new Promise((resolve, reject) => {
    const Id = next++;
    waiting.set(Id, { resolve, reject });
    worker.postMessage({ ...request, Id });
  });
  return {
    Thread: "worker",
    Start: () => Ask({ Kind: "Start", Module: module, Channel: channel?.name }),
    Create: (seed) => Ask({ Kind: "Create", Seed: seed }),
    Press: (button, texts, separator) =>
      Ask({ Kind: "Press", Button: button, Texts: texts, Separator: separator }),
    Describe: () => Ask({ Kind: "Describe" }),
    WarmUp: () => Ask({ Kind: "WarmUp" }),
  };
}

// A broadcast channel of a name drawn at random, null where the browser has none.
function ReplyChannel() {
  if (typeof BroadcastChannel !== "function")
    return null;
  const words = crypto.getRandomValues(new Uint32Array(4));
  return new BroadcastChannel(`demobivista-${Array.from(words, (word) => word.toString(36)).join("-")}`);
}

// The core on the page's own thread, with the same calls.
function PageCore(module) {
  let engine = null;
  return {
    Thread: "page",
    async Start() {
      const { StartEngine } = await import("./kvzengine.js");
      engine = await StartEngine(module);
    },
    Create: async (seed) => engine.Create(seed),
    async Press(button, texts, separator) {
      engine.Prepare(texts, separator);
      if (engine.Workload(button) > LongWorkload)
        await BusyCursorShown();
      return engine.Press(button);
    },
    Describe: async () => engine.Describe(),
    WarmUp: async () => engine.WarmUp(),
  };
}

// The picture shown, to which each reply's changed runs apply; only the rows they span are
// drawn again.
let Shown = null;

function Paint(picture) {
  if (!picture)
    return;
  if (Shown?.width !== picture.Width || Shown?.height !== picture.Height)
    Shown = new ImageData(picture.Width, picture.Height);
  const spans = new Int32Array(picture.Spans);
  if (spans.length === 0)
    return;
  const words = new Uint32Array(Shown.data.buffer);
  const pixels = new Uint32Array(picture.Pixels);
  for (let i = 0, at = 0; i < spans.length; i += 3) {
    const begin = spans[i] * picture.Width + spans[i + 1];
    const length = spans[i + 2] - spans[i + 1] + 1;
    words.set(pixels.subarray(at, at + length), begin);
    at += length;
  }
  const top = spans[0], bottom = spans[spans.length - 3];
  Context.putImageData(Shown, 0, 0, 0, top, picture.Width, bottom - top + 1);
}

// One bitmap pixel covers a whole number of device pixels at any zoom, and the drawing area
// takes the picture's size. On a narrow screen the picture takes the largest such size that
// the width holds, centred in steps of 8 CSS pixels: whole device pixels at the usual ratios.
function FitCanvas() {
  const ratio = window.devicePixelRatio || 1;
  const room = Narrow.matches ? Client.clientWidth - 2 * NarrowMargin : Canvas.width;
  const scale = Math.max(1, Math.floor(Math.min(ratio, (room * ratio) / Canvas.width) + 1e-6));
  // Rounded up to the 64ths of a pixel that layout counts in: rounded down, the last column
  // of device pixels would be shared with the background.
  const width = Math.ceil((64 * Canvas.width * scale) / ratio) / 64;
  const height = Math.ceil((64 * Canvas.height * scale) / ratio) / 64;
  for (const style of [Canvas.style, PaintBox.style]) {
    style.width = `${width}px`;
    style.height = `${height}px`;
  }
  PaintBox.style.marginLeft = Narrow.matches
    ? `${Math.max(0, 8 * Math.floor((room - width) / 16))}px` : "";
  if (RatioQuery?.media !== `(resolution: ${ratio}dppx)`) {
    RatioQuery?.removeEventListener("change", FitCanvas);
    RatioQuery = matchMedia(`(resolution: ${ratio}dppx)`);
    RatioQuery.addEventListener("change", FitCanvas);
  }
}

// The message as text, or for a long one in pieces that the browser lays out only as they
// scroll into view: a long run of characters wrapped at once takes it minutes.
function SetMessage(message) {
  const long = message.length > LongMessage;
  ErrorText.classList.toggle("long", long);
  if (!long) {
    ErrorText.removeAttribute("tabindex");
    ErrorText.textContent = message;
    return;
  }
  ErrorText.tabIndex = 0;
  const pieces = document.createDocumentFragment();
  for (let start = 0; start < message.length;) {
    let end = Math.min(message.length, start + PieceLength);
    const last = message.charCodeAt(end - 1);
    if (end < message.length && last >= 0xd800 && last < 0xdc00)
      end++;
    const piece = document.createElement("div");
    piece.textContent = message.slice(start, end);
    pieces.append(piece);
    start = end;
  }
  ErrorText.replaceChildren(pieces);
}

// The canvas's description, asked of the core once the picture of a press that succeeded is
// shown, so that forming it never delays the picture; a failed press keeps the description of
// the picture still shown. The start-up one is not said.
function Describe(say = true) {
  Awaited++;
  Core.Describe().then((text) => {
    PictureDescription.textContent = text;
    Unsaid = say;
    Watch.Descriptions++;
  }, () => {}).finally(() => {
    Awaited--;
    if (!Running && Queue.length === 0)
      SayDescription();
  });
}

// The live region says the description once no press is waiting and every description asked for
// has come: a new text node, so that the same words after a press that changed nothing are said
// again.
function SayDescription() {
  if (!Unsaid || Awaited > 0)
    return;
  Unsaid = false;
  PictureNews.replaceChildren(document.createTextNode(PictureDescription.textContent));
}

// Opens the error box; the promise resolves when it closes.
function ShowError(message) {
  const previous = document.activeElement;
  SetMessage(message);
  ErrorBox.showModal();
  document.getElementById("ErrorOK").focus();
  ErrorText.scrollTop = 0;
  if (ErrorText.classList.contains("long")) {
    const first = ErrorText.firstElementChild.getBoundingClientRect().height;
    ErrorText.style.setProperty("--piece-height", `${Math.ceil(first)}px`);
  }
  return new Promise((resolve) => {
    ErrorBox.addEventListener("close", () => {
      if (previous && previous.isConnected)
        previous.focus();
      resolve();
    }, { once: true });
  });
}

// The pieces of a long message are blocks; copied, they give the message as it is.
document.addEventListener("copy", (event) => {
  const selection = getSelection();
  if (!ErrorText.classList.contains("long") || !ErrorText.contains(selection.anchorNode))
    return;
  event.clipboardData.setData("text/plain", selection.toString().replaceAll("\n", ""));
  event.preventDefault();
});

function Enqueue(button, clicked) {
  Touched = true;
  Queue.push({
    Button: button, Clicked: clicked, Separator,
    Texts: Fields.map((id) => document.getElementById(id).value),
  });
  SetBusy(true);
  if (Core && !Running)
    RunQueue();
}

// The presses in the order made, each with the texts of its click; a failure's error box
// stays until OK before the next press runs.
async function RunQueue() {
  Running = true;
  while (Queue.length > 0) {
    SetBusy(true);
    const press = Queue.shift();
    const started = performance.now();
    let reply;
    try {
      reply = await Core.Press(press.Button, press.Texts, press.Separator);
    } catch (error) {
      reply = { Succeeded: false, Message: String(error?.message ?? error) };
    }
    if (reply.Succeeded) {
      Paint(reply.Picture);
      Describe();
    }
    Object.assign(Watch, {
      Presses: Watch.Presses + 1,
      Button: Buttons[press.Button],
      Succeeded: reply.Succeeded,
      Milliseconds: performance.now() - press.Clicked,
      HandlerMilliseconds: performance.now() - started,
      MemoryBytes: reply.MemoryBytes ?? 0,
    });
    Watch.Log.push(`${Buttons[press.Button]} ${reply.Succeeded ? "ok" : "failed"}`);
    if (!reply.Succeeded) {
      SetBusy(false);
      await ShowError(reply.Message);
    }
  }
  SetBusy(false);
  Running = false;
  SayDescription();
}

function Seed() {
  const given = new URLSearchParams(location.search).get("seed");
  if (given !== null && /^\d+$/.test(given))
    return Number(given) >>> 0;
  return Math.floor((performance.timeOrigin + performance.now()) * 1000) >>> 0;
}

// Kept for use offline; a new build, once its worker takes over, shows at once on a page that
// nobody has used yet, and on the next visit otherwise.
function KeepOffline() {
  if (!("serviceWorker" in navigator))
    return;
  const updating = navigator.serviceWorker.controller !== null;
  navigator.serviceWorker.addEventListener("controllerchange", () => {
    if (updating && !Touched)
      location.reload();
  });
  navigator.serviceWorker.register("./sw.js").catch(() => {});
}

// A function that returns an i8x16.popcnt of a splat: valid only where the browser has SIMD.
const SimdProbe = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0,
  10, 10, 1, 8, 0, 65, 0, 253, 15, 253, 98, 11]);

async function Start() {
  ReadDecimalSeparator();
  window.addEventListener("languagechange", ReadDecimalSeparator);
  FitCanvas();
  window.addEventListener("resize", FitCanvas);
  document.getElementById("ButtonTrace").focus();
  Buttons.forEach((id, index) => {
    document.getElementById(id).addEventListener("click", (event) => Enqueue(index, event.timeStamp));
  });
  document.getElementById("ErrorOK").addEventListener("click", () => ErrorBox.close());
  Client.addEventListener("input", () => { Touched = true; });

  Watch.Module = WebAssembly.validate(SimdProbe) ? "./kvzcore-simd.mjs" : "./kvzcore.mjs";
  const core = WorkerCore(Watch.Module) ?? PageCore(Watch.Module);
  let reply;
  try {
    await core.Start();
    reply = await core.Create(Seed());
  } catch (error) {
    // The modules did not load: opened as a file, or a request refused.
    console.error(error);
    Root.className = "unserved";
    return;
  }
  Core = core;
  Watch.Thread = core.Thread;
  if (reply.Succeeded) {
    Paint(reply.Picture);
    Describe(false);
  } else {
    ShowError(reply.Message);
  }
  // Once the start-up picture is up, the presses run once out of sight, so that the first click
  // finds their code compiled.
  setTimeout(() => Core.WarmUp().catch(() => {}), 0);
  Root.dataset.ready = "true";
  if (Queue.length > 0)
    RunQueue();
  else
    SetBusy(false);
  KeepOffline();
}

Start();
