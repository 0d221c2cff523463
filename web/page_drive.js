// Drive C: of the page, kept in the browser's own storage (IndexedDB: nothing leaves the
// machine). What is kept is what DOS changed on the drive since the release's own drive, as the
// emulator packs it: a ZIP of every file written since the release was laid out
// (ci.persist(true)). A run starts from the release with those changes laid over it; while DOS
// runs, the changes are packed again every second and stored whenever they differ from the
// stored ones, so that a write is kept within a second, however the page ends afterwards.
// A file deleted from the release's own C:\INSTALL comes back on the next run: the changes
// hold files, not deletions.
const pageDrive = (function () {
  const kDatabase = "velomar-page";
  const kStore = "drives";
  const kDrive = "C";
  const kKeepEveryMs = 1000;

  let opened = null;
  function database() {
    if (opened === null) {
      opened = new Promise(function (resolve, reject) {
        const request = indexedDB.open(kDatabase, 1);
        request.onupgradeneeded = () => request.result.createObjectStore(kStore);
        request.onsuccess = () => resolve(request.result);
        request.onerror = () => reject(request.error);
      });
      opened.catch(() => (opened = null));  // tried again next time
    }
    return opened;
  }

  // Runs act(store) in a transaction; resolves to its request's result once that is committed.
  async function transact(mode, act) {
    const db = await database();
    return new Promise(function (resolve, reject) {
      const transaction = db.transaction(kStore, mode);
      const request = act(transaction.objectStore(kStore));
      transaction.oncomplete = () => resolve(request.result);
      transaction.onerror = transaction.onabort = () => reject(transaction.error);
    });
  }

  // The kept changes (a ZIP's bytes), or null when there are none.
  async function load() {
    const kept = await transact("readonly", (store) => store.get(kDrive));
    return kept instanceof Uint8Array ? kept : null;
  }

  function store(changes) {
    return changes === null ? forget()
                            : transact("readwrite", (store) => store.put(changes, kDrive));
  }

  function forget() {
    return transact("readwrite", (store) => store.delete(kDrive));
  }

  function sameBytes(a, b) {
    if (a === null || b === null) return a === b;
    if (a.length !== b.length) return false;
    for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
    return true;
  }

  // The files of a ZIP (the emulator's changes) from its central directory: name -> { crc,
  // size, stamp }, stamp the entry's MS-DOS date and time, which is when it was last written.
  function listFiles(zip) {
    const files = new Map();
    if (zip === null) return files;
    const view = new DataView(zip.buffer, zip.byteOffset, zip.byteLength);
    let end = zip.length - 22;
    while (end >= 0 && view.getUint32(end, true) !== 0x06054b50) --end;
    if (end < 0) return files;
    const count = view.getUint16(end + 10, true);
    let at = view.getUint32(end + 16, true);
    for (let i = 0; i < count && view.getUint32(at, true) === 0x02014b50; ++i) {
      const nameLength = view.getUint16(at + 28, true);
      const name = String.fromCharCode(...zip.subarray(at + 46, at + 46 + nameLength));
      if (!name.endsWith("/")) {
        files.set(name, { crc: view.getUint32(at + 16, true), size: view.getUint32(at + 24, true),
                          stamp: view.getUint32(at + 12, true) });
      }
      at += 46 + nameLength + view.getUint16(at + 30, true) + view.getUint16(at + 32, true);
    }
    return files;
  }

  // Keeps the drive of one emulator (its command interface ci, started on the changes kept) from
  // now on. first resolves to the changes as the run found them; save() packs and stores them
  // now and resolves to them; stop(lastSave) ends the keeping once any save under way is done,
  // saving once more when lastSave is true. onError(error) hears of a save that failed.
  function keep(ci, kept, onError) {
    let stored = kept;
    let running = true;
    let queue = Promise.resolve(null);
    const save = () => {
      queue = queue.then(async function () {
        const changes = await ci.persist(true);
        if (!sameBytes(changes, stored)) {
          await store(changes);
          stored = changes;
        }
        return changes;
      }).catch(function (error) {
        onError(error);
        return stored;
      });
      return queue;
    };
    const first = save();
    (async function () {
      await first;
      while (running) {
        await new Promise((resolve) => setTimeout(resolve, kKeepEveryMs));
        if (running) await save();
      }
    })();
    return {
      first,
      save,
      async stop(lastSave) {
        if (lastSave && running) save();
        running = false;
        await queue;
      },
    };
  }

  return { load, forget, keep, listFiles };
})();
