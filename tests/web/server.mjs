// A static file server on 127.0.0.1 for the built page, on a free port. It counts the requests
// it answers, keeps their paths and the time of the last one, answers 404 for the paths put
// in Blocked, and answers the paths in Delays (path to milliseconds) only after that long.
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { extname, join, normalize } from "node:path";

const Types = {
  ".html": "text/html; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm",
  ".webmanifest": "application/manifest+json",
  ".png": "image/png",
};

export async function StartServer(root) {
  const state = { Requests: 0, Paths: [], Last: 0, Blocked: new Set(), Delays: new Map() };
  const server = createServer(async (request, response) => {
    state.Requests++;
    state.Last = Date.now();
    const path = normalize(decodeURIComponent(new URL(request.url, "http://x").pathname));
    state.Paths.push(path);
    const file = join(root, path === "/" ? "index.html" : path);
    try {
      const delay = state.Delays.get(path);
      if (delay)
        await new Promise((resolve) => setTimeout(resolve, delay));
      if (!file.startsWith(normalize(root)) || state.Blocked.has(path))
        throw new Error("outside the site or blocked");
      const body = await readFile(file);
      response.writeHead(200, { "Content-Type": Types[extname(file)] ?? "application/octet-stream" });
      response.end(body);
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return Object.assign(state, {
    Origin: `http://127.0.0.1:${server.address().port}`,
    Close: () => new Promise((resolve) => {
      server.closeAllConnections();
      server.close(resolve);
    }),
  });
}
