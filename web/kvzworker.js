// The core off the page's thread: one request at a time, answered in the order received.
// { Kind: "Start", Module, Channel } loads the module; "Create", "Press" and "WarmUp" then run
// on it. Replies go by the broadcast channel of that name where there is one: Chromium holds a
// worker's messages back after a click until its next frame, about 8 ms on average, but lets a
// channel's through.
import { StartEngine } from "./kvzengine.js";

let Engine = null;
let Pending = Promise.resolve();
let Replies = null;

// A picture crosses a channel as a copy; the worker's own messages take it over instead.
function Send(message, transfer) {
  if (Replies)
    Replies.postMessage(message);
  else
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
