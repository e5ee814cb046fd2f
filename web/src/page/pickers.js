// What the user gives: files as they are, folders as every tracks.bin in
// them and below (any letter case), each with its path from what was given,
// a folder's files in the order tracks2plt and the dialog take them (the
// core's). Each pick or drop adds to the batch, in the order they were
// made, even when a folder takes a while to walk; Clear drops those still
// being walked.
import { announce, showNotice } from './announcer.js';
import { element } from './dom.js';
import { text, translate } from './language.js';
import { reasonOf } from '../shared/reason.js';
import { Failure, Owner, workers } from './pool.js';

/**
 * A file given, and its path from what was given.
 * @typedef {{ file: File, path: string }} Found
 */

/**
 * The pickers, each pick or drop handed to add as what it found.
 * @param {(found: Found[]) => void} add
 */
export function startPickers(add) {
  const $ = element;
  /** @param {string} name */
  const isTracksBin = (name) => name.toLowerCase() === 'tracks.bin';
  // A folder that could not be walked, and why.
  class Unreadable extends Error {
    /**
     * @param {string} folder
     * @param {unknown} error
     */
    constructor(folder, error) {
      const said = error && typeof error === 'object'
        ? ('message' in error && error.message) || ('name' in error && error.name) : '';
      super(String(said || error));
      this.folder = folder;
    }
  }
  // The owner of the folders' order jobs, which no batch cancels.
  const orderOwner = new Owner();
  /** @type {Promise<void>} */
  let added = Promise.resolve();  // the additions made so far, in order
  let cleared = 0;                // the Clears so far
  let working = 0;                // the additions still being found

  // found, [{ file, path }] of one folder, in the core's order of their
  // paths; as found where the core cannot run, whose rows then say so.
  /**
   * @param {Found[]} found
   * @returns {Promise<Found[]>}
   */
  async function inFolderOrder(found) {
    if (found.length < 2) return found;
    try {
      const { order } = await workers.run({ kind: 'order', paths: found.map((each) => each.path) }, orderOwner);
      return order.map((index) => found[index]);
    } catch (error) {
      if (error instanceof Failure) return found;
      throw error;
    }
  }

  // Adds what finding (a promise of { found: [{ file, path }], unreadable:
  // [{ folder, reason }] }, already under way) finds, after every addition
  // made before it, unless Clear came between; says which folders could not
  // be read.
  /** @param {Promise<{ found: Found[], unreadable: { folder: string, reason: string }[] }>} finding */
  function addWhenFound(finding) {
    const at = cleared;
    ++working;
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
        if (found.length > 0 || unreadable.length === 0) add(found);
      } catch (error) {
        if (at === cleared) showNotice('#pick-problem', 'problemRead', { reason: reasonOf(error) });
      } finally {
        --working;
      }
    });
  }

  /**
   * @param {FileSystemDirectoryEntry} directory
   * @returns {Promise<FileSystemEntry[]>}
   */
  function readAllEntries(directory) {
    const reader = directory.createReader();
    /** @type {FileSystemEntry[]} */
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
  /**
   * @param {FileSystemDirectoryEntry} directory
   * @param {Found[]} found
   */
  async function tracksBelow(directory, found) {
    let entries;
    try {
      entries = await readAllEntries(directory);
    } catch (error) {
      throw new Unreadable(directory.fullPath.replace(/^\//, ''), error);
    }
    for (const entry of entries) {
      if (isDirectory(entry)) await tracksBelow(entry, found);
      else if (isFile(entry) && isTracksBin(entry.name)) {
        /** @type {File} */
        const file = await new Promise((resolve, reject) => entry.file(resolve, reject))
          .catch((error) => { throw new Unreadable(directory.fullPath.replace(/^\//, ''), error); });
        found.push({ file, path: entry.fullPath.replace(/^\//, '') });
      }
    }
  }

  // The choosers open from buttons, which Tab reaches and Enter or Space press.
  $('#choose-files').addEventListener('click', () => $('#pick-files').click());
  $('#choose-folder').addEventListener('click', () => $('#pick-folder').click());

  // Where the browser's dialog is found to give files for a folder, picking
  // files only whatever the page asks (WebKitGTK's), no folder button is
  // offered from then on: the hint says that a folder is dragged in.
  function folderOnlyDragged() {
    $('#choose-folder').hidden = true;
    // Once said, the hint says it already.
    const hint = /** @type {HTMLElement | null} */ (document.querySelector('#drop [data-text="dropHint"]'));
    if (!hint) return;
    hint.dataset.text = 'dropHintNoFolderDialog';
    if (hint.parentElement) translate(hint.parentElement);
  }
  const pickFiles = /** @type {HTMLInputElement} */ ($('#pick-files'));
  pickFiles.addEventListener('change', () => {
    addWhenFound(Promise.resolve({ found: [...pickFiles.files || []].map((file) => ({ file, path: file.name })),
                                   unreadable: [] }));
    pickFiles.value = '';
  });
  const pickFolder = /** @type {HTMLInputElement} */ ($('#pick-folder'));
  pickFolder.addEventListener('change', () => {
    const files = [...pickFolder.files || []];
    if (files.some((file) => !file.webkitRelativePath)) {
      folderOnlyDragged();
      announce(text('dropHintNoFolderDialog'));
    }
    addWhenFound(inFolderOrder(files
      .filter((file) => isTracksBin(file.name))
      .map((file) => ({ file, path: file.webkitRelativePath || file.name })))
      .then((found) => ({ found, unreadable: [] })));
    pickFolder.value = '';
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
    if (!transfer) return;
    // The entries must be taken before the first await, while the drop's data lasts.
    const entries = [...transfer.items].filter((item) => item.kind === 'file')
      .map((item) => item.webkitGetAsEntry && item.webkitGetAsEntry());
    const plainFiles = [...transfer.files];
    addWhenFound((async () => {
      /** @type {Found[]} */
      const found = [];
      /** @type {{ folder: string, reason: string }[]} */
      const unreadable = [];
      for (let i = 0; i < plainFiles.length; ++i) {
        const entry = entries[i];
        if (entry && isDirectory(entry)) {
          /** @type {Found[]} */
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
    // Files the system gives (shared into the page, opened with it), added
    // as picked files are.
    /** @param {Promise<File[]>} files */
    given: (files) => addWhenFound(files.then((each) => ({ found: each.map((file) => ({ file, path: file.name })),
                                                          unreadable: [] }))),
    // Clear: what is still being found is not added.
    cleared: () => { ++cleared; },
    // The additions still being found.
    working: () => working,
  };
}

// What an entry of a dropped folder is.
/**
 * @param {FileSystemEntry} entry
 * @returns {entry is FileSystemDirectoryEntry}
 */
const isDirectory = (entry) => entry.isDirectory;
/**
 * @param {FileSystemEntry} entry
 * @returns {entry is FileSystemFileEntry}
 */
const isFile = (entry) => entry.isFile;
