import type { OutlineData, OutlineIllustration, OutlineItem } from '../../shared/workflow_snapshot';

// The lists of an outline an item action can name.
export const OUTLINE_LISTS = {
  page: 'pages',
  scene: 'scenes',
  chapter: 'chapters',
  illustration: 'illustrations',
  contentVideoBlock: 'contentVideoBlocks',
  character: 'characters',
  environment: 'environments',
} as const;

export type OutlineListKind = keyof typeof OUTLINE_LISTS;
type OutlineListName = (typeof OUTLINE_LISTS)[OutlineListKind];
// Characters and environments are changed through their own update actions.
export type OutlineUpdateKind = Exclude<OutlineListKind, 'character' | 'environment'>;

// Without a kind, an update looks for the index in these lists in turn;
// a removal or a move takes the first that exists, never the illustrations.
const UPDATE_ORDER: OutlineListName[] = ['pages', 'scenes', 'chapters', 'illustrations', 'contentVideoBlocks'];
const REORDER_ORDER: OutlineListName[] = ['pages', 'scenes', 'chapters', 'contentVideoBlocks'];

const MARKER_NUMBER = /\{\{\s*TS_IMG_(\d+)\s*\}\}/i;

export const NEW_ILLUSTRATION = {
  title: '新正文插图',
  purpose: '说明这一段里的关键观点',
  content: '用途：说明这一段里的关键观点。\n\n画面：写清楚主体元素、构图关系、颜色风格，以及是否需要保留极少量中文短词。',
};

// Which entry an item object is: an edit, a move or a re-index makes a new
// object that is still the same entry, so that an answer for an entry finds
// it wherever it went (or learns that it was removed).
const identities = new WeakMap<object, number>();
let nextIdentity = 1;

export function entryIdentity(item: object): number {
  let identity = identities.get(item);
  if (identity === undefined) {
    identity = nextIdentity++;
    identities.set(item, identity);
  }
  return identity;
}

function sameEntry<T extends object>(from: object, to: T): T {
  identities.set(to, entryIdentity(from));
  return to;
}

// The position of the entry in the list, or -1 when it is not there.
export function findEntry(list: readonly object[] | undefined, identity: number): number {
  return list ? list.findIndex((item) => identities.get(item) === identity) : -1;
}

function listOf(outline: OutlineData, name: OutlineListName): OutlineItem[] | undefined {
  const list = outline[name];
  return Array.isArray(list) ? (list as OutlineItem[]) : undefined;
}

function withList(outline: OutlineData, name: OutlineListName, list: OutlineItem[]): OutlineData {
  return { ...outline, [name]: list };
}

function hasIndexValue(value: unknown): boolean {
  return value !== undefined && value !== null && value !== '';
}

export function illustrationMarkerNumber(marker: unknown): number | null {
  if (typeof marker !== 'string') return null;
  const match = MARKER_NUMBER.exec(marker);
  return match ? Number(match[1]) : null;
}

// An illustration's number names its place in the article text, so it stays
// with the illustration whatever moves around it.
function renumberIllustration(item: OutlineIllustration, position: number): OutlineIllustration {
  const number = hasIndexValue(item.index) ? item.index : (illustrationMarkerNumber(item.marker) ?? position + 1);
  const marker = typeof item.marker === 'string' && item.marker !== '' ? item.marker : `{{TS_IMG_${String(number)}}}`;
  return { ...item, index: number, marker };
}

function reindexed(name: OutlineListName, list: OutlineItem[]): OutlineItem[] {
  if (name === 'pages') {
    return list.map((item, position) => sameEntry(item, { ...item, index: position, type: position === 0 ? 'cover' : 'content' }));
  }
  if (name === 'illustrations') return list.map((item, position) => sameEntry(item, renumberIllustration(item, position)));
  return list.map((item, position) => sameEntry(item, { ...item, index: position }));
}

function chosenList(outline: OutlineData, kind: OutlineListKind | undefined, order: OutlineListName[]): OutlineListName | undefined {
  if (kind) return OUTLINE_LISTS[kind];
  return order.find((name) => listOf(outline, name) !== undefined);
}

export function updateItem(
  outline: OutlineData,
  index: number,
  patch: Record<string, unknown>,
  kind?: OutlineUpdateKind,
): OutlineData {
  const name = kind
    ? OUTLINE_LISTS[kind]
    : UPDATE_ORDER.find((candidate) => listOf(outline, candidate)?.[index] !== undefined);
  const list = name ? listOf(outline, name) : undefined;
  if (!name || !list || list[index] === undefined) return outline;
  return withList(
    outline,
    name,
    list.map((item, position) => (position === index ? sameEntry(item, { ...item, ...patch }) : item)),
  );
}

export function removeItem(outline: OutlineData, index: number, kind?: OutlineListKind): OutlineData {
  const name = chosenList(outline, kind, REORDER_ORDER);
  const list = name ? listOf(outline, name) : undefined;
  if (!name || !list || index < 0 || index >= list.length) return outline;
  return withList(outline, name, reindexed(name, list.filter((_item, position) => position !== index)));
}

export function moveItem(outline: OutlineData, from: number, to: number, kind?: OutlineListKind): OutlineData {
  const name = chosenList(outline, kind, REORDER_ORDER);
  const list = name ? listOf(outline, name) : undefined;
  if (!name || !list || from < 0 || from >= list.length) return outline;
  const rest = list.filter((_item, position) => position !== from);
  const target = Math.max(0, Math.min(to, rest.length));
  return withList(outline, name, reindexed(name, [...rest.slice(0, target), list[from], ...rest.slice(target)]));
}

function nextIllustrationNumber(list: OutlineItem[]): number {
  const numbers = list.map((item) => item.index).filter((index): index is number => typeof index === 'number' && Number.isFinite(index));
  return numbers.length === 0 ? 1 : Math.max(...numbers) + 1;
}

function newItem(outline: OutlineData, kind: OutlineListKind, list: OutlineItem[]): OutlineItem {
  const index = list.length;
  switch (kind) {
    case 'page':
      return { index, type: 'content', content: '' };
    case 'scene':
      return outline.type === 'content_video' ? { index, type: 'content', content: '', duration: 5 } : { index, content: '' };
    case 'chapter':
      return { index, content: '' };
    case 'illustration': {
      const number = nextIllustrationNumber(list);
      return {
        index: number,
        type: 'framework',
        marker: `{{TS_IMG_${number}}}`,
        title: NEW_ILLUSTRATION.title,
        caption: '',
        purpose: NEW_ILLUSTRATION.purpose,
        content: NEW_ILLUSTRATION.content,
        visual_concept: '',
      };
    }
    case 'contentVideoBlock':
      return { index, character_name: '', emotion: '', dialogue: '' };
    case 'character':
      return { index, name: '新角色', description: '' };
    case 'environment':
      return { index, name: '新场景', description: '' };
  }
}

export function addItem(outline: OutlineData, kind: OutlineListKind): OutlineData {
  const name = OUTLINE_LISTS[kind];
  const list = listOf(outline, name) ?? [];
  return withList(outline, name, [...list, newItem(outline, kind, list)]);
}

export function updateWorldEntry(
  outline: OutlineData,
  kind: 'character' | 'environment',
  index: number,
  patch: Record<string, unknown>,
): OutlineData {
  const name = OUTLINE_LISTS[kind];
  const list = listOf(outline, name);
  if (!list || list[index] === undefined) return outline;
  return withList(
    outline,
    name,
    list.map((item, position) => (position === index ? sameEntry(item, { ...item, ...patch }) : item)),
  );
}

// A character becomes an environment or the other way round: appended to the
// other list as a new entry (its image stays behind), and removed from its
// own list, which is re-indexed so that indexes stay unique.
export function switchWorldEntry(outline: OutlineData, kind: 'character' | 'environment', index: number): OutlineData {
  const entry = listOf(outline, OUTLINE_LISTS[kind])?.[index];
  if (!entry) return outline;
  const other = kind === 'character' ? 'environments' : 'characters';
  const otherList = listOf(outline, other) ?? [];
  const moved = { index: otherList.length, name: entry.name, description: entry.description };
  return removeItem(withList(outline, other, [...otherList, moved]), index, kind);
}
