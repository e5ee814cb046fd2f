// The core as the worker meets it: the emscripten module (quorvane_core.js,
// joined before the worker's script) and the functions of web/page_core.cpp
// it exports. Pointers are offsets into HEAPU8; strings are UTF-8, ended by 0.
interface Core {
  HEAPU8: Uint8Array;
  HEAPU32: Uint32Array;
  HEAPF64: Float64Array;
  _malloc(size: number): number;
  _free(at: number): void;
  lengthBytesUTF8(text: string): number;
  stringToUTF8(text: string, at: number, size: number): void;
  UTF8ToString(at: number): string;
  // Called with each piece of a document's text (at, size bytes), which
  // must be copied out before it returns.
  onText: ((at: number, size: number) => void) | null;

  _quorvane_format(name: number): number;
  _quorvane_output_path(path: number, extension: number): number;
  _quorvane_track_name(format: number, inputPath: number, outputPath: number): number;
  // dropSpikes and breakAtJumps: 1 or 0.
  _quorvane_look(simplifyMetres: number, inputSize: number, dropSpikes: number, breakAtJumps: number): void;
  _quorvane_convert(format: number, name: number, simplifyMetres: number, inputSize: number,
                    dropSpikes: number, breakAtJumps: number): void;
  _quorvane_document(format: number, name: number, breakAtJumps: number): void;
  _quorvane_track(name: number, simplifyMetres: number, inputSize: number, dropSpikes: number, breakAtJumps: number): void;
  _quorvane_feed(bytes: number, size: number): number;
  _quorvane_finish(): number;
  _quorvane_document_finish(): void;
  _quorvane_merge_order(format: number, positions: number, count: number): number;
  _quorvane_outline_positions(): number;
  _quorvane_outline_length_km(): number;
  _quorvane_outline_kept_length_km(): number;
  _quorvane_outline_bound(side: number): number;
  _quorvane_outline_bound_text(side: number): number;
  _quorvane_outline_drawn(): number;
  _quorvane_outline_drawn_count(): number;
  _quorvane_outline_mercator(): number;
  _quorvane_path_before(a: number, b: number): number;
}

// Makes the core; instantiateWasm makes its WebAssembly instance from the
// imports and hands it to receive, in place of the loader's own fetch.
declare function QuorvaneCore(options: {
  instantiateWasm(imports: WebAssembly.Imports,
                  receive: (instance: WebAssembly.Instance, module: WebAssembly.Module | null) => void): object;
}): Promise<Core>;
