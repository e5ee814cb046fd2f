// What the user gives: files as they are, folders as every tracks.bin in
// them and below (any letter case), each with its path from what was given,
// a folder's files in the order tracks2plt and the dialog take them (the
// core's). Each pick or drop adds to the batch, in the order they were
// made, even when a folder takes a while to walk; Clear drops those still
// being walked.
const pickers = (() => {
  const $ = (selector) => document.querySelector(selector);
  const isTracksBin = (name) => name.toLowerCase() === 'tracks.bin';
  // A folder that could not be walked, and why.
  class Unreadable extends Error {
    constructor(folder, error) {
      super(String(error && (error.message || error.name) || error));
      this.folder = folder;
    }
  }
  // The owner of the folders' order jobs, which no batch cancels.
  const orderOwner = new Owner();
  let added = Promise.resolve();  // the additions made so far, in order
  let cleared = 0;                // the Clears so far

  // found, [{ file, path }] of one folder, in the core's order of their
  // paths; as found where the core cannot run, whose rows then say so.
  async function inFolderOrder(found) {
    if (found.length < 2) return found;
    try {
      const { order } = await workers.run({ kind: 'order', paths: found.map((each) => each.path) }, orderOwner);
      return order.map((index) => found[index]);
    } catch (error) {
      if (error instanceof JobFailure) return found;
      throw error;
    }
  }

  // Adds what finding (a promise of { found: [{ file, path }], unreadable:
  // [{ folder, reason }] }, already under way) finds, after every addition
  // made before it, unless Clear came between; says which folders could not
  // be read.
  function addWhenFound(finding) {
    const at = cleared;
    ++batch.working;
    added = added.then(async () => {
      try {
        const { found, unreadable } = await finding;
        if (at !== cleared) return;
        if (unreadable.length > 0) {
          showNotice('#pick-problem', 'folderUnreadable', { folder: unreadable.map((each) => each.folder).join(', '),
                                                          reason: unreadable[0].reason });
        } else {
          showNotice('#pick-problem', null);
        }
        if (found.length > 0 || unreadable.length === 0) addFiles(found);
      } catch (error) {
        if (at === cleared) showNotice('#pick-problem', 'problemRead', { reason: error.message });
      } finally {
        --batch.working;
      }
    });
  }

  function readAllEntries(directory) {
    const reader = directory.createReader();
    const all = [];
    return new Promise((resolve, reject) => {
      const more = () => reader.readEntries((entries) => {
        if (entries.length === 0) resolve(all);
        else {
          all.push(...entries);
          more();
        }
      }, reject);
      more();
    });
  }
  // Every tracks.bin below directory, into found; a folder that cannot be
  // read throws an Unreadable naming it.
  async function tracksBelow(directory, found) {
    let entries;
    try {
      entries = await readAllEntries(directory);
    } catch (error) {
      throw new Unreadable(directory.fullPath.replace(/^\//, ''), error);
    }
    for (const entry of entries) {
      if (entry.isDirectory) await tracksBelow(entry, found);
      else if (isTracksBin(entry.name)) {
        const file = await new Promise((resolve, reject) => entry.file(resolve, reject))
          .catch((error) => { throw new Unreadable(directory.fullPath.replace(/^\//, ''), error); });
        found.push({ file, path: entry.fullPath.replace(/^\//, '') });
      }
    }
  }

  // The choosers open from buttons, which Tab reaches and Enter or Space press.
  $('#choose-files').addEventListener('click', () => $('#pick-files').click());
  $('#choose-folder').addEventListener('click', () => $('#pick-folder').click());

  // Where the browser's dialog picks files only, whatever the page asks
  // (WebKitGTK's, which nothing but its name tells; or one found to give
  // files for a folder), no folder button is offered: the hint says that a
  // folder is dragged in.
  function folderOnlyDragged() {
    $('#choose-folder').hidden = true;
    const hint = $('#drop [data-text="dropHint"]');
    if (!hint) return;
    hint.dataset.text = 'dropHintNoFolderDialog';
    translate(hint.parentElement);
  }
  const agent = navigator.userAgent;
  if (/\b(X11|Linux)\b/.test(agent) && /AppleWebKit/.test(agent) && !/Chrom|Edg|OPR/.test(agent)) folderOnlyDragged();
  $('#pick-files').addEventListener('change', (event) => {
    addWhenFound(Promise.resolve({ found: [...event.target.files].map((file) => ({ file, path: file.name })),
                                   unreadable: [] }));
    event.target.value = '';
  });
  $('#pick-folder').addEventListener('change', (event) => {
    if ([...event.target.files].some((file) => !file.webkitRelativePath)) {
      folderOnlyDragged();
      announce(text('dropHintNoFolderDialog'));
    }
    addWhenFound(inFolderOrder([...event.target.files]
      .filter((file) => isTracksBin(file.name))
      .map((file) => ({ file, path: file.webkitRelativePath || file.name })))
      .then((found) => ({ found, unreadable: [] })));
    event.target.value = '';
  });

  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    $('#drop').classList.add('over');
  });
  document.addEventListener('dragleave', () => $('#drop').classList.remove('over'));
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    $('#drop').classList.remove('over');
    const transfer = event.dataTransfer;
    // The entries must be taken before the first await, while the drop's data lasts.
    const entries = [...transfer.items].filter((item) => item.kind === 'file')
      .map((item) => item.webkitGetAsEntry && item.webkitGetAsEntry());
    const plainFiles = [...transfer.files];
    addWhenFound((async () => {
      const found = [];
      const unreadable = [];
      for (let i = 0; i < plainFiles.length; ++i) {
        const entry = entries[i];
        if (entry && entry.isDirectory) {
          const below = [];
          try {
            await tracksBelow(entry, below);
          } catch (error) {
            if (!(error instanceof Unreadable)) throw error;
            unreadable.push({ folder: error.folder, reason: error.message });
            continue;
          }
          found.push(...await inFolderOrder(below));
        } else {
          found.push({ file: plainFiles[i], path: plainFiles[i].name });
        }
      }
      return { found, unreadable };
    })());
  });

  return {
    // Clear: what is still being found is not added.
    cleared: () => { ++cleared; },
  };
})();
