// The page: takes the model and its textures (chosen or dropped), has the
// worker convert them, and shows the tree, the messages, the preview and the
// zip to download.
(function () {
  "use strict";
  const $ = (id) => document.getElementById(id);

  // The files of the model in hand: [{path, file}], paths relative to what
  // was chosen or dropped, and the path of the model among them.
  let chosen = [];
  let modelPath = null;
  // The object to export (by its name, as --object takes it), or null for
  // the whole model.
  let objectName = null;
  let downloadUrl = null;
  let runtimeUrl = null;
  let busy = false;
  let again = false;

  // The worker, from a blob of its function and the module's factory: the
  // same from a web server and from the disk.
  function startWorker() {
    const source = "var _scriptDir;\nvar createVellumark = " + createVellumark.toString() + ";\n(" +
      vellumarkWorker.toString() + ")();\n";
    const url = URL.createObjectURL(new Blob([source], { type: "text/javascript" }));
    const started = new Worker(url);
    started.onmessage = (event) => onWorkerMessage(event.data);
    started.onerror = (event) => {
      event.preventDefault();
      worker = null;
      clearResult();
      showError("The conversion stopped unexpectedly: " + (event.message || "the worker failed") +
        ". The model may be too large for the memory of this page.");
      setState("crashed");
      finish();
    };
    return started;
  }
  let worker = null;

  function isModel(path) {
    return /\.ac$/i.test(path);
  }

  // What was chosen or dropped: the models among it, the first one taken.
  function takeFiles(entries) {
    chosen = entries;
    const models = chosen.filter((entry) => isModel(entry.path)).map((entry) => entry.path).sort();
    const select = $("model-select");
    select.replaceChildren();
    $("model-choice").hidden = models.length < 2;
    for (const path of models) {
      select.append(new Option(path, path));
    }
    objectName = null;
    if (models.length === 0) {
      clearResult();
      showError("None of the chosen files is an AC3D model (.ac).");
      setState("refused");
      return;
    }
    modelPath = models[0];
    convert();
  }

  function options() {
    const lines = [];
    if (objectName !== null) {
      lines.push("object=" + objectName);
    }
    for (const control of document.querySelectorAll("[data-option]")) {
      if (control.disabled) {
        continue;
      }
      const value = control.type === "checkbox" ? (control.checked ? "1" : "0") : control.value;
      lines.push(control.dataset.option + "=" + value);
    }
    return lines.join("\n");
  }

  async function convert() {
    if (modelPath === null) {
      return;
    }
    if (busy) {
      again = true;
      return;
    }
    busy = true;
    setState("busy");
    setStatus("Reading " + modelPath + "…");
    $("progress").hidden = false;
    $("progress").removeAttribute("value");
    let files;
    try {
      files = await Promise.all(chosen.map(async (entry) => ({ path: entry.path, bytes: await entry.file.arrayBuffer() })));
    } catch (error) {
      clearResult();
      showError("The files could not be read: " + error.message);
      setState("failed");
      finish();
      return;
    }
    if (worker === null) {
      worker = startWorker();
    }
    worker.postMessage({ files, model: modelPath, options: options() }, files.map((file) => file.bytes));
  }

  function finish() {
    busy = false;
    $("progress").hidden = true;
    if (again) {
      again = false;
      convert();
    }
  }

  function onWorkerMessage(message) {
    if (message.type === "progress") {
      const steps = {
        reading: "Reading", writing: "Writing the files", library: "Gathering the library's files", preview: "Drawing the preview",
      };
      let text = (steps[message.step] || message.step) + "…";
      if (message.step === "reading" && message.total > 0) {
        $("progress").max = message.total;
        $("progress").value = message.done;
        text = "Reading " + modelPath + ": " + Math.floor((100 * message.done) / message.total) + "%";
      } else {
        $("progress").removeAttribute("value");
      }
      setStatus(text);
      return;
    }
    if (message.type === "crash") {
      clearResult();
      showError("The conversion stopped: " + message.message + ". The model may be too large for the memory of this page.");
      setStatus("Nothing converted.");
      setState("crashed");
      finish();
      return;
    }
    $("result").dataset.timings = JSON.stringify(message.timings);
    showResult(message.result, message.files, message.library || [], message.preview).then(() => {
      setState(message.result.status);
    }, (error) => {
      showError("The result could not be shown: " + error.message);
      setState("failed");
    }).finally(finish);
  }

  // Where the page is, for scripts and styles: busy, converted, refused
  // (a malformed file, an object not found), failed (the export wrote no
  // files) or crashed.
  function setState(state) {
    $("result").dataset.state = state;
  }

  function setStatus(text) {
    $("status").textContent = text;
  }

  function showError(text) {
    $("error").textContent = text;
    $("error").hidden = false;
  }

  function clearResult() {
    $("error").hidden = true;
    $("warnings-box").hidden = true;
    $("warnings").replaceChildren();
    $("preview-notes-box").hidden = true;
    $("preview-notes").replaceChildren();
    $("download-line").hidden = true;
    $("runtime-line").hidden = true;
    $("tree-box").hidden = true;
    $("preview-box").hidden = true;
    if (downloadUrl) {
      URL.revokeObjectURL(downloadUrl);
      downloadUrl = null;
    }
    if (runtimeUrl) {
      URL.revokeObjectURL(runtimeUrl);
      runtimeUrl = null;
    }
  }

  function baseName(path) {
    return path.slice(path.lastIndexOf("/") + 1);
  }

  async function showResult(result, files, library, preview) {
    clearResult();
    const warnings = result.warnings || [];
    listLines($("warnings"), warnings);
    $("warnings-summary").textContent = warnings.length === 1 ? "1 warning" : warnings.length + " warnings";
    $("warnings-box").hidden = warnings.length === 0;
    // A few are shown at once; many are a click away.
    $("warnings-box").open = warnings.length <= 5;
    const notes = result.preview_warnings || [];
    listLines($("preview-notes"), notes);
    $("preview-notes-summary").textContent = notes.length === 1 ? "1 note on the preview" : notes.length + " notes on the preview";
    $("preview-notes-box").hidden = notes.length === 0;
    if (result.status !== "converted") {
      showError(result.error);
      setStatus(baseName(modelPath) + " was not converted: nothing to download.");
    }
    if (result.listing) {
      showTree(result);
    }
    if (preview) {
      await showPreview(preview);
    } else if (result.preview_warnings && result.preview_warnings.length > 0) {
      $("preview-box").hidden = false;
      $("preview").hidden = true;
    }
    if (result.status === "converted") {
      await offerDownload(files, result.missing || []);
      if (library.length > 0) {
        await offerRuntime(library, files[2].name.replace(/\.pz3$/, ""));
      }
      setStatus(result.summary);
    }
  }

  function listLines(list, lines) {
    for (const line of lines) {
      const item = document.createElement("li");
      item.textContent = line;
      list.append(item);
    }
  }

  // The listing, one object a line as `vellumark --list` prints it; a named
  // object's line is a button that exports it.
  function showTree(result) {
    const lines = result.listing.replace(/\n$/, "").split("\n");
    const tree = $("tree");
    tree.replaceChildren();
    let exported = false;
    result.objects.forEach((object, index) => {
      const item = document.createElement("li");
      if (object.name === null) {
        item.textContent = lines[index];
      } else {
        const button = document.createElement("button");
        button.type = "button";
        button.textContent = lines[index];
        // The first object of the name is the one exported.
        const pressed = !exported && objectName !== null && object.name === objectName;
        exported = exported || pressed;
        button.setAttribute("aria-pressed", String(pressed));
        button.addEventListener("click", () => chooseObject(object.name));
        item.append(button);
      }
      tree.append(item);
    });
    $("tree-summary").textContent = lines[lines.length - 1];
    $("tree-box").hidden = false;
    $("object-choice").textContent = objectName === null
      ? "The whole model. Click an object in the tree to export it and what lies below it."
      : "The object \u201c" + objectName + "\u201d and what lies below it.";
    $("whole-model").hidden = objectName === null;
  }

  function chooseObject(name) {
    objectName = name;
    convert();
  }

  // The files packed as a zip, entries by their names in the order given.
  async function pack(files) {
    const zipped = {};
    for (const file of files) {
      // A fixed time, so that the same files give the same zip.
      zipped[file.name] = [new Uint8Array(file.bytes), { mtime: new Date(2000, 0, 1) }];
    }
    // Packed in fflate's own workers, the page stays responsive; the fastest
    // deflate level, since a large model's geometry file takes several
    // times longer to pack at the usual level than to convert, for a zip
    // about a tenth larger.
    setStatus("Packing the zip…");
    return new Promise((resolve, reject) =>
      fflate.zip(zipped, { level: 1, consume: true }, (error, data) => (error ? reject(error) : resolve(data))));
  }

  // The figure as Poser's library keeps it: the entries that the converter's
  // --zip writes, Runtime/ at the top.
  async function offerRuntime(library, name) {
    const zip = await pack(library);
    runtimeUrl = URL.createObjectURL(new Blob([zip], { type: "application/zip" }));
    const link = $("download-runtime");
    link.href = runtimeUrl;
    link.download = name + "-Runtime.zip";
    link.textContent = "Download " + name + "-Runtime.zip";
    $("runtime-line").hidden = false;
  }

  async function offerDownload(files, missing) {
    const zip = await pack(files);
    const name = files[2].name.replace(/\.pz3$/, "");
    downloadUrl = URL.createObjectURL(new Blob([zip], { type: "application/zip" }));
    const link = $("download");
    link.href = downloadUrl;
    link.download = name + ".zip";
    link.textContent = "Download " + name + ".zip";
    let contents = "(" + files.map((file) => file.name).join(", ") + ")";
    if (missing.length > 0) {
      contents += "; not found, so not in the zip: " + missing.join(", ");
    }
    $("download-contents").textContent = contents;
    $("download-line").hidden = false;
  }

  async function showPreview(png) {
    const canvas = $("preview");
    const image = await createImageBitmap(new Blob([png], { type: "image/png" }));
    canvas.width = image.width;
    canvas.height = image.height;
    canvas.getContext("2d").drawImage(image, 0, 0);
    canvas.hidden = false;
    $("preview-box").hidden = false;
  }

  // Files from an <input type=file>: a folder's keep their paths inside it.
  function fromInput(input) {
    takeFiles(Array.from(input.files, (file) => ({ path: file.webkitRelativePath || file.name, file })));
    input.value = "";
  }

  // Files and folders dropped: the folders are walked.
  async function fromDrop(items) {
    const entries = [];
    const walk = async (entry, prefix) => {
      if (entry.isFile) {
        const file = await new Promise((resolve, reject) => entry.file(resolve, reject));
        entries.push({ path: prefix + entry.name, file });
      } else if (entry.isDirectory) {
        const reader = entry.createReader();
        for (;;) {
          const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
          if (batch.length === 0) {
            break;
          }
          for (const child of batch) {
            await walk(child, prefix + entry.name + "/");
          }
        }
      }
    };
    // The entries are taken at once: the drop's items are gone after the
    // first wait.
    const roots = Array.from(items, (item) => ({
      entry: item.webkitGetAsEntry ? item.webkitGetAsEntry() : null,
      file: item.getAsFile(),
    }));
    for (const root of roots) {
      if (root.entry) {
        await walk(root.entry, "");
      } else if (root.file) {
        entries.push({ path: root.file.name, file: root.file });
      }
    }
    takeFiles(entries);
  }

  $("pick-files").addEventListener("change", (event) => fromInput(event.target));
  $("pick-folder").addEventListener("change", (event) => fromInput(event.target));
  $("model-select").addEventListener("change", (event) => {
    modelPath = event.target.value;
    objectName = null;
    convert();
  });
  $("whole-model").addEventListener("click", () => chooseObject(null));
  // A unit and a factor are not given together: with a unit, the factor
  // is off.
  $("units").addEventListener("change", () => {
    $("scale").disabled = $("units").value !== "";
  });
  for (const control of document.querySelectorAll("[data-option]")) {
    control.addEventListener("change", convert);
  }
  const zone = $("drop-zone");
  zone.addEventListener("dragover", (event) => {
    event.preventDefault();
    zone.classList.add("dragging");
  });
  zone.addEventListener("dragleave", () => zone.classList.remove("dragging"));
  zone.addEventListener("drop", (event) => {
    event.preventDefault();
    zone.classList.remove("dragging");
    fromDrop(event.dataTransfer.items);
  });
  // A drop anywhere else would make the browser open the file in place of
  // the page.
  window.addEventListener("dragover", (event) => event.preventDefault());
  window.addEventListener("drop", (event) => event.preventDefault());
})();
