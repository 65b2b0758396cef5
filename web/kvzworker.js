// The core off the page's thread: one request at a time, answered in the order received.
// { Kind: "Start", Module, Channel } loads the module; "Create", "Press", "Describe" and
// "WarmUp" then run on it. Each reply goes twice where there is a broadcast channel of that name, by the channel
// and by the worker's own messages, and the page takes whichever comes first: after a click
// Chromium holds a worker's messages back until its next frame (about 8 ms on average after a
// short press), but the channel's way through the browser takes a millisecond more than the
// worker's messages once that frame is past (a press of 10 ms or more).
import { StartEngine } from "./kvzengine.js";

let Engine = null;
let Pending = Promise.resolve();
let Replies = null;

// The channel's copy is made first: the worker's own messages then take the picture over.
function Send(message, transfer) {
  Replies?.postMessage(message);
  self.postMessage(message, transfer);
}

function Answer(request) {
  switch (request.Kind) {
  case "Start":
    if (request.Channel && typeof BroadcastChannel === "function")
      Replies = new BroadcastChannel(request.Channel);
    Engine = StartEngine(request.Module);
    return Engine.then(() => ({ Succeeded: true }));
  case "Create":
    return Engine.then((engine) => engine.Create(request.Seed));
  case "Press":
    return Engine.then((engine) => {
      engine.Prepare(request.Texts, request.Separator);
      return engine.Press(request.Button);
    });
  case "Describe":
    return Engine.then((engine) => engine.Describe());
  case "WarmUp":
    return Engine.then((engine) => engine.WarmUp());
  default:
    return Promise.reject(new Error(`unknown request ${request.Kind}`));
  }
}

self.addEventListener("message", ({ data: request }) => {
  Pending = Pending.then(() => Answer(request)).then(
    (reply) => Send({ Id: request.Id, Reply: reply ?? null }, reply?.Picture ? [reply.Picture.Spans, reply.Picture.Pixels] : []),
    (error) => Send({ Id: request.Id, Failure: String(error?.message ?? error) }, []));
});
