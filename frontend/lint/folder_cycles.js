// A lint rule that fails when folders import each other. import-x's
// no-cycle sees files only: a.ts in one folder may import b.ts in a sibling
// folder while c.ts there imports d.ts back, and no file cycle is formed.
//
// Folders are compared with their siblings: a file in src/x/y/ that imports
// one in src/x/z/ (or deeper below either) is an edge y -> z under src/x/. A
// folder and the files directly in its parent are not siblings, so a step's
// subfolder may use the step's own files and be used by them. Any cycle
// among the siblings of one parent is reported on each import that is an
// edge of it, naming the folders round the cycle.
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { dirname, join, relative, resolve, sep } from 'node:path';
import ts from 'typescript';

const SOURCE = /\.(ts|tsx)$/;
const EXTENSIONS = ['', '.ts', '.tsx', `${sep}index.ts`, `${sep}index.tsx`];

// Per root: each file's last modification time and the files it imports;
// a file is read again only once it changed.
const roots = new Map();

function sourceFiles(folder, skip) {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return sourceFiles(path, skip);
    return SOURCE.test(entry.name) && !skip.test(path) ? [path] : [];
  });
}

function resolveImport(fromFile, specifier) {
  if (!specifier.startsWith('.')) return null;
  const base = resolve(dirname(fromFile), specifier);
  for (const ending of EXTENSIONS) {
    const path = base + ending;
    try {
      if (SOURCE.test(path) && statSync(path).isFile()) return path;
    } catch {
      // Not this ending.
    }
  }
  return null;
}

function importsOf(file) {
  const { importedFiles } = ts.preProcessFile(readFileSync(file, 'utf8'), true, true);
  return importedFiles.map((entry) => resolveImport(file, entry.fileName)).filter((path) => path !== null);
}

function importGraph(root, skip) {
  const known = roots.get(root) ?? new Map();
  roots.set(root, known);
  const files = sourceFiles(root, skip);
  const present = new Set(files);
  for (const file of known.keys()) if (!present.has(file)) known.delete(file);
  for (const file of files) {
    const modified = statSync(file).mtimeMs;
    if (known.get(file)?.modified !== modified) known.set(file, { modified, imports: importsOf(file) });
  }
  return known;
}

// The sibling folders an import from one file to another crosses, or null
// when the two are in one folder or one is directly in the other's parent.
function siblingEdge(fromFile, toFile) {
  const from = dirname(fromFile).split(sep);
  const to = dirname(toFile).split(sep);
  let shared = 0;
  while (shared < from.length && shared < to.length && from[shared] === to[shared]) shared += 1;
  if (shared === from.length || shared === to.length) return null;
  const parent = from.slice(0, shared).join(sep);
  return { from: join(parent, from[shared]), to: join(parent, to[shared]) };
}

function folderEdges(graph) {
  const edges = new Map();
  for (const [file, { imports }] of graph) {
    for (const target of imports) {
      const edge = siblingEdge(file, target);
      if (!edge) continue;
      if (!edges.has(edge.from)) edges.set(edge.from, new Set());
      edges.get(edge.from).add(edge.to);
    }
  }
  return edges;
}

// The folders on a shortest way from `start` to `goal`, or null.
function wayBetween(edges, start, goal) {
  const previous = new Map([[start, null]]);
  const queue = [start];
  while (queue.length > 0) {
    const folder = queue.shift();
    if (folder === goal) {
      const way = [];
      for (let step = goal; step !== null; step = previous.get(step)) way.unshift(step);
      return way;
    }
    for (const next of edges.get(folder) ?? []) {
      if (!previous.has(next)) {
        previous.set(next, folder);
        queue.push(next);
      }
    }
  }
  return null;
}

export const folderCycles = {
  meta: {
    type: 'problem',
    docs: { description: 'Folders that import each other, directly or round a longer cycle.' },
    schema: [
      {
        type: 'object',
        properties: {
          root: { type: 'string' },
          skip: { type: 'string' },
        },
        required: ['root'],
        additionalProperties: false,
      },
    ],
    messages: { cycle: 'folders import each other: {{cycle}}' },
  },
  create(context) {
    const { root, skip = '(?!)' } = context.options[0];
    const rootPath = resolve(context.cwd, root);
    const skipPattern = new RegExp(skip);
    const file = context.filename;
    if (!file.startsWith(rootPath + sep) || skipPattern.test(file)) return {};
    let edges;
    const check = (node) => {
      if (typeof node.source?.value !== 'string') return;
      const target = resolveImport(file, node.source.value);
      const edge = target && siblingEdge(file, target);
      if (!edge) return;
      edges ??= folderEdges(importGraph(rootPath, skipPattern));
      const way = wayBetween(edges, edge.to, edge.from);
      if (!way) return;
      const cycle = [edge.from, ...way].map((folder) => relative(context.cwd, folder)).join(' -> ');
      context.report({ node: node.source, messageId: 'cycle', data: { cycle } });
    };
    return {
      ImportDeclaration: check,
      ImportExpression: check,
      ExportNamedDeclaration: check,
      ExportAllDeclaration: check,
    };
  },
};
