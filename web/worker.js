// The page's worker: runs the conversion (vellumark.js, the WebAssembly
// module) away from the page, so that the page stays responsive while a
// large model is read, exported and drawn.
//
// The page starts it from a blob made of this function's text and the
// module's factory (see page.js), which works the same from a web server and
// from a file opened on the disk, where a worker cannot load a script by its
// address.
//
// Messages in: {files: [{path, bytes}], model: path of the .ac among the
// files, options: "name=value" lines}. Out: {type: "progress", step, done,
// total}, then {type: "result", result (the conversion's JSON, parsed),
// files: [{name, bytes}], library: [{name, bytes}] (the Runtime zip's
// entries, with the library option), preview: PNG bytes or null, timings},
// or {type: "crash", message} when the module itself failed.
function vellumarkWorker() {
  "use strict";
  let module = null;

  // Removes a folder of the in-memory file system with all it holds.
  function removeTree(fs, path) {
    if (!fs.analyzePath(path).exists) {
      return;
    }
    for (const entry of fs.readdir(path)) {
      if (entry === "." || entry === "..") {
        continue;
      }
      const child = path + "/" + entry;
      if (fs.isDir(fs.stat(child).mode)) {
        removeTree(fs, child);
      } else {
        fs.unlink(child);
      }
    }
    fs.rmdir(path);
  }

  // The in-memory file system grows a file past 1 MB by an eighth at a
  // time, copying it whole each time: the geometry file of a million
  // triangles (250 MB) was copied about eight times over, 1.5 s of a 2.4 s
  // conversion. Here it grows by half, which copies it about twice and
  // leaves at most a third of its room unused. Another version of the
  // module's file system, without this function, is left as it is.
  function growFilesByHalves(fs) {
    const memfs = fs.filesystems && fs.filesystems.MEMFS;
    if (!memfs || typeof memfs.expandFileStorage !== "function") {
      return;
    }
    memfs.expandFileStorage = function (node, wanted) {
      const room = node.contents ? node.contents.length : 0;
      if (room >= wanted) {
        return;
      }
      const old = node.contents;
      node.contents = new Uint8Array(Math.max(wanted, Math.floor(room * 1.5), 256));
      if (node.usedBytes > 0) {
        node.contents.set(old.subarray(0, node.usedBytes), 0);
      }
    };
  }

  function folderOf(path) {
    const slash = path.lastIndexOf("/");
    return slash < 0 ? "" : path.slice(0, slash);
  }

  async function convert(request) {
    const started = performance.now();
    if (module === null) {
      module = await createVellumark({
        onProgress(step, done, total) {
          self.postMessage({ type: "progress", step, done, total });
        },
      });
    }
    const fs = module.FS;
    growFilesByHalves(fs);
    fs.chdir("/");
    for (const folder of ["/in", "/out", "/library", "/preview"]) {
      removeTree(fs, folder);
    }
    // The dropped files keep their folders, so that a model's textures are
    // found by the paths it gives.
    for (const file of request.files) {
      const path = "/in/" + file.path;
      fs.mkdirTree(folderOf(path));
      fs.writeFile(path, new Uint8Array(file.bytes));
    }
    fs.mkdirTree("/preview");
    // From the model's own folder, messages name the model as the user
    // knows it ("figure.ac:12: ...") and relative texture paths start there.
    const model = "/in/" + request.model;
    fs.chdir(folderOf(model));
    const stored = performance.now();
    const text = module.ccall("vellumark_page_convert", "string",
      ["string", "string", "string", "string", "string"],
      [model.slice(folderOf(model).length + 1), "/out", "/library", "/preview/figure.png", request.options]);
    const converted = performance.now();
    const result = JSON.parse(text);
    const files = [];
    for (const path of result.files || []) {
      const bytes = fs.readFile(path);
      files.push({ name: path.slice(path.lastIndexOf("/") + 1), bytes: bytes.buffer });
    }
    const library = [];
    for (const file of result.library || []) {
      library.push({ name: file.entry, bytes: fs.readFile(file.path).buffer });
    }
    const preview = result.preview ? fs.readFile(result.preview).buffer : null;
    // The model's bytes are not needed again: the next request brings them.
    fs.chdir("/");
    removeTree(fs, "/in");
    const transfer = files.concat(library).map((file) => file.bytes);
    if (preview) {
      transfer.push(preview);
    }
    // Where the time went, in milliseconds: starting the module and storing
    // the files, the conversion itself, handing the files back.
    const timings = { store: stored - started, convert: converted - stored, hand_back: performance.now() - converted };
    self.postMessage({ type: "result", result, files, library, preview, timings }, transfer);
  }

  self.onmessage = async (event) => {
    try {
      await convert(event.data);
    } catch (error) {
      // The module may be in any state after this: the next request starts
      // a new one.
      module = null;
      const message = String(error && error.message ? error.message : error);
      self.postMessage({ type: "crash", message });
    }
  };
}
