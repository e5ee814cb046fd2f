// The page's texts (src/texts.js): both languages have the same keys and
// each text the same {placeholders}; a text by plural has a form for every
// category of its language; every key the page's template names
// ([data-text], [data-label]) has a text.
//
//   node --test texts_test.mjs
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';
import { kTexts } from '../src/page/texts.js';

const placeholders = (text) => [...new Set([...text.matchAll(/\{(\w+)\}/g)].map((match) => match[1]))].sort();
const forms = (text) => (typeof text === 'string' ? [text] : Object.values(text));

test('English and Russian have the same keys', () => {
  assert.deepEqual(Object.keys(kTexts.ru).sort(), Object.keys(kTexts.en).sort());
});

// The placeholders of a text, of all its forms.
const allPlaceholders = (text) => [...new Set(forms(text).flatMap(placeholders))].sort();

test('each text has the same placeholders in both languages', () => {
  for (const key of Object.keys(kTexts.en)) {
    assert.deepEqual(allPlaceholders(kTexts.ru[key]), allPlaceholders(kTexts.en[key]), key);
  }
});

// A plural form may leave out its number only where its category holds one
// number alone (English "one": 1), not several (Russian "one": 1, 21, 31...).
test('a text by plural has every category of its language, each with {count} where it stands for several', () => {
  for (const language of ['en', 'ru']) {
    const rules = new Intl.PluralRules(language);
    const categories = rules.resolvedOptions().pluralCategories.sort();
    const numbers = {};
    for (let n = 0; n <= 1000; ++n) numbers[rules.select(n)] = (numbers[rules.select(n)] || 0) + 1;
    for (const [key, text] of Object.entries(kTexts[language])) {
      if (typeof text === 'string') continue;
      assert.deepEqual(Object.keys(text).sort(), categories, `${language}.${key}`);
      for (const [category, form] of Object.entries(text)) {
        if (numbers[category] !== 1) assert.match(form, /\{count\}/, `${language}.${key}.${category}`);
      }
    }
  }
});

test('every key the page names has a text', () => {
  const page = readFileSync(new URL('../src/page/page.html', import.meta.url), 'utf8');
  const named = [...page.matchAll(/data-text="(\w+)"/g)].map((match) => match[1])
    .concat([...page.matchAll(/data-label="(\w+)"/g)].map((match) => `${match[1]}Label`));
  assert.ok(named.length > 20, `${named.length} keys named`);
  for (const key of named) assert.ok(key in kTexts.en, key);
});
