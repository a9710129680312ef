// Build step: the single-file page. Puts every style sheet and script that index.html names
// into the page itself (the program's scripts, which the page hands to a worker, keep their
// type), so that it opens from anywhere, a disk included, and asks for nothing. The licences go
// in with them (LICENSE and THIRD_PARTY.md from SITE_DIR, in a comment), as the page may be
// passed on alone.
//
//   node inline_page.mjs INDEX.html SITE_DIR OUT.html [NAME=FILE ...]
//
// Files are read from SITE_DIR; NAME=FILE takes FILE for the page's NAME (the program built with
// its WebAssembly inside, for fakecmd.js).
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';

const [indexPath, siteDir, outPath, ...swaps] = process.argv.slice(2);
if (!indexPath || !siteDir || !outPath) {
  console.error('usage: node inline_page.mjs INDEX.html SITE_DIR OUT.html [NAME=FILE ...]');
  process.exit(2);
}
const instead = Object.fromEntries(swaps.map((swap) => swap.split('=')));

function contents(name, closing) {
  const file = instead[name] || path.join(siteDir, name);
  const text = readFileSync(file, 'utf8');
  // The text must not end its own element early.
  if (text.toLowerCase().includes(closing)) throw new Error(`${file} holds ${closing}`);
  return text;
}

const page = readFileSync(indexPath, 'utf8')
  .replace(/<link rel="stylesheet" href="([^"]+)">/g,
    (_, name) => `<style>\n${contents(name, '</style')}</style>`)
  .replace(/<script( type="[^"]+")? src="([^"]+)"><\/script>/g,
    (_, type = '', name) => `<script${type}>\n${contents(name, '</script')}</script>`);
if (/\b(src|href)="(?!data:)[^"]+"/.test(page)) throw new Error('the page still names a file');

const licences = ['LICENSE', 'THIRD_PARTY.md']
  .map((name) => readFileSync(path.join(siteDir, name), 'utf8')).join('\n');
// The text must not end the comment early.
if (licences.includes('-->')) throw new Error('the licences hold -->');
writeFileSync(outPath, page.replace('<html', `<!--\n${licences}-->\n<html`));
