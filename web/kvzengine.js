// The core in WebAssembly behind a few calls: texts in with their length, the picture and the
// error box text out. The page runs it in a module worker, or itself where module workers are
// missing.

const Encoder = new TextEncoder();
const Decoder = new TextDecoder();

export async function StartEngine(moduleUrl) {
  const Core = await (await import(moduleUrl)).default();

  // A text into the core as UTF-8 bytes with their count, a NUL being a byte like any other.
  function Pass(text, take) {
    const capacity = 3 * text.length + 1;
    const memory = Core._malloc(capacity);
    const { written } = Encoder.encodeInto(text, Core.HEAPU8.subarray(memory, memory + capacity));
    take(memory, written);
    Core._free(memory);
  }

  function Message() {
    const start = Core._KVZWebMessage();
    return Decoder.decode(Core.HEAPU8.subarray(start, start + Core._KVZWebMessageLength()));
  }

  // The picture's changes since the one shown, null when there is none: for each row that
  // changed, its number and the first and last columns changed (Spans), and the RGBA bytes of
  // those runs one after the other (Pixels). An analysis adds a segment, a few pixels a row.
  function Picture() {
    const width = Core._KVZWebWidth();
    const height = Core._KVZWebHeight();
    if (width <= 0 || height <= 0)
      return null;
    const count = Core._KVZWebTakeChanges();
    const first = Core._KVZWebSpans() >> 2;
    const spans = Core.HEAP32.slice(first, first + count);
    let length = 0;
    for (let i = 0; i < count; i += 3)
      length += spans[i + 2] - spans[i + 1] + 1;
    const start = Core._KVZWebChangedPixels();
    const pixels = Core.HEAPU8.slice(start, start + 4 * length);
    return { Width: width, Height: height, Spans: spans.buffer, Pixels: pixels.buffer };
  }

  function Reply(succeeded) {
    return succeeded
      ? { Succeeded: true, Message: "", Picture: Picture() }
      : { Succeeded: false, Message: Message(), Picture: null };
  }

  return {
    Create(seed) {
      return Reply(Core._KVZWebCreate(seed) === 1);
    },
    // The edit boxes' texts and the decimal separator, as a press reads them.
    Prepare(texts, separator) {
      texts.forEach((text, field) => Pass(text, (memory, length) => Core._KVZWebSetText(field, memory, length)));
      Pass(separator, (memory, length) => Core._KVZWebSetSeparator(memory, length));
    },
    Workload(button) {
      return Core._KVZWebWorkload(button);
    },
    // The reply with the size of the core's memory after the press.
    Press(button) {
      let reply;
      try {
        reply = Reply(Core._KVZWebPress(button) === 1);
      } catch (error) {
        reply = { Succeeded: false, Message: String(error?.message ?? error), Picture: null };
      }
      return { ...reply, MemoryBytes: Core.HEAPU8.buffer.byteLength };
    },
    // The picture's description in French, asked once the picture is shown.
    Describe() {
      const length = Core._KVZWebDescribe();
      const start = Core._KVZWebDescription();
      return Decoder.decode(Core.HEAPU8.subarray(start, start + length));
    },
    WarmUp() {
      Core._KVZWebWarmUp();
    },
  };
}
