// The core off the page's thread: one request at a time, answered in the order received.
// { Kind: "Start", Module } loads the module; "Create", "Press" and "WarmUp" then run on it.
import { StartEngine } from "./kvzengine.js";

let Engine = null;
let Pending = Promise.resolve();

function Answer(request) {
  switch (request.Kind) {
  case "Start":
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
    (reply) => self.postMessage({ Id: request.Id, Reply: reply ?? null },
      reply?.Picture ? [reply.Picture.Pixels] : []),
    (error) => self.postMessage({ Id: request.Id, Failure: String(error?.message ?? error) }));
});
