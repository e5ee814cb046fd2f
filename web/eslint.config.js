// ESLint's recommended rules over the page's scripts, its tests and its
// bundler, each in the globals it runs in.
import js from '@eslint/js';
import globals from 'globals';


export default [
  { ignores: ['node_modules/'] },
  js.configs.recommended,
  { files: ['src/page/**/*.js', 'src/shared/**/*.js'], languageOptions: { globals: globals.browser } },
  { files: ['src/worker/**/*.js'], languageOptions: { globals: { ...globals.worker, QuorvaneCore: 'readonly' } } },
  { files: ['src/service_worker/**/*.js'], languageOptions: { globals: globals.serviceworker } },
  { files: ['tests/**/*.mjs', '*.mjs', '*.js'], languageOptions: { globals: globals.node } },
  // What the tests run in a page: the page's globals.
  { files: ['tests/**/*.mjs'], languageOptions: { globals: { ...globals.browser, ...globals.node } } },
  {
    rules: {
      'no-unused-vars': ['error', { argsIgnorePattern: '^_', caughtErrors: 'none' }],
      // Control characters are among what a Windows file name may not hold.
      'no-control-regex': 'off',
    },
  },
];
