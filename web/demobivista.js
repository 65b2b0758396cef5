// The window over the core in WebAssembly: the page passes the edit boxes' texts and the
// decimal separator in, runs a button's handler in the core and shows the core's bitmap or
// its error message.

const Fields = ["eNbPoints", "eX1", "eY1", "eX2", "eY2", "eMajor1", "eMajor2",
  "eMinor1", "eMinor2", "eTheta1", "eTheta2"];
const Buttons = ["ButtonTrace", "ButtonACP", "ButtonAFD"];
// Presses of more points than this (both clouds) take a tenth of a second or more in a browser:
// they show the busy cursor before they start. Shorter ones would only be delayed by the wait.
const LongWorkload = 4000000;

const Root = document.documentElement;
const Canvas = document.getElementById("Picture");
const Context = Canvas.getContext("2d", { alpha: false });
const ErrorBox = document.getElementById("ErrorBox");

let Core = null;
let Busy = true;
// For whoever watches the page: the module it loaded, how many presses have ended, and the last
// one's button, success, milliseconds from the click event to the picture and from the handler's
// start, and the size of the core's memory after it.
const Watch = {
  Module: "", Presses: 0, Button: "", Succeeded: false, Milliseconds: 0, HandlerMilliseconds: 0,
  MemoryBytes: 0,
};
window.DemoBivista = Watch;

// A text into the core: a field's index, or null for the decimal separator.
function PassText(index, text) {
  const size = Core.lengthBytesUTF8(text) + 1;
  const memory = Core._malloc(size);
  Core.stringToUTF8(text, memory, size);
  if (index === null)
    Core._KVZWebSetSeparator(memory);
  else
    Core._KVZWebSetText(index, memory);
  Core._free(memory);
}

function ReadDecimalSeparator() {
  const part = new Intl.NumberFormat().formatToParts(0.5).find((p) => p.type === "decimal");
  PassText(null, part ? part.value : ".");
}

function Paint() {
  const width = Core._KVZWebWidth();
  const height = Core._KVZWebHeight();
  if (width <= 0 || height <= 0)
    return;
  const pixels = Core._KVZWebPixels();
  const bytes = new Uint8ClampedArray(Core.HEAPU8.buffer, pixels, width * height * 4);
  Context.putImageData(new ImageData(bytes, width, height), 0, 0);
}

// One bitmap pixel covers a whole number of device pixels at any zoom.
function FitCanvas() {
  const ratio = window.devicePixelRatio || 1;
  const scale = Math.max(1, Math.floor(ratio + 1e-6));
  Canvas.style.width = `${(Canvas.width * scale) / ratio}px`;
  Canvas.style.height = `${(Canvas.height * scale) / ratio}px`;
  matchMedia(`(resolution: ${ratio}dppx)`).addEventListener("change", FitCanvas, { once: true });
}

function ShowError(message) {
  const previous = document.activeElement;
  document.getElementById("ErrorText").textContent = message;
  ErrorBox.addEventListener("close", () => {
    if (previous && previous.isConnected)
      previous.focus();
  }, { once: true });
  ErrorBox.showModal();
  document.getElementById("ErrorOK").focus();
}

// A frame for the busy style to apply, then a little longer: Chromium updates the cursor 20 ms
// after a change of style, on the main thread, which the core then holds until it ends.
function BusyCursorShown() {
  return new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 25)));
}

async function Press(index, clicked) {
  if (Busy || ErrorBox.open)
    return;
  const started = performance.now();
  Busy = true;
  Root.classList.add("busy");
  try {
    Fields.forEach((id, field) => PassText(field, document.getElementById(id).value));
    if (Core._KVZWebWorkload(index) > LongWorkload)
      await BusyCursorShown();
    let succeeded = false;
    let message = "";
    try {
      succeeded = Core._KVZWebPress(index) === 1;
      if (succeeded)
        Paint();
      else
        message = Core.UTF8ToString(Core._KVZWebMessage());
    } catch (error) {
      message = String(error && error.message ? error.message : error);
    }
    Object.assign(Watch, {
      Presses: Watch.Presses + 1,
      Button: Buttons[index],
      Succeeded: succeeded,
      Milliseconds: performance.now() - clicked,
      HandlerMilliseconds: performance.now() - started,
      MemoryBytes: Core.HEAPU8.buffer.byteLength,
    });
    if (message)
      ShowError(message);
  } finally {
    Busy = false;
    Root.classList.remove("busy");
  }
}

function Seed() {
  const given = new URLSearchParams(location.search).get("seed");
  if (given !== null && /^\d+$/.test(given))
    return Number(given) >>> 0;
  return Math.floor((performance.timeOrigin + performance.now()) * 1000) >>> 0;
}

// Nothing but a handler's own work may run while it does: input waits until it ends.
for (const type of ["keydown", "keypress", "keyup", "mousedown", "click", "beforeinput"]) {
  window.addEventListener(type, (event) => {
    if (Busy) {
      event.preventDefault();
      event.stopImmediatePropagation();
    }
  }, true);
}

// A function that returns an i8x16.popcnt of a splat: valid only where the browser has SIMD.
const SimdProbe = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0,
  10, 10, 1, 8, 0, 65, 0, 253, 15, 253, 98, 11]);

FitCanvas();
document.getElementById("ButtonTrace").focus();
Watch.Module = WebAssembly.validate(SimdProbe) ? "./kvzcore-simd.mjs" : "./kvzcore.mjs";
Core = await (await import(Watch.Module)).default();
ReadDecimalSeparator();
window.addEventListener("languagechange", ReadDecimalSeparator);
Buttons.forEach((id, index) => {
  document.getElementById(id).addEventListener("click", (event) => Press(index, event.timeStamp));
});
document.getElementById("ErrorOK").addEventListener("click", () => ErrorBox.close());
if (Core._KVZWebCreate(Seed()) === 1)
  Paint();
else
  ShowError(Core.UTF8ToString(Core._KVZWebMessage()));
// Once the start-up picture is up, the presses run once out of sight, so that the first click
// finds their code compiled.
setTimeout(() => Core._KVZWebWarmUp(), 0);
Busy = false;
Root.classList.remove("busy");
Root.dataset.ready = "true";
