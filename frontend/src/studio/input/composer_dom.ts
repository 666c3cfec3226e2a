import type { InputFile } from '../../shared/workflow_snapshot';

// The composer is a content-editable area that holds text and mention chips.
// Everything put into it is built as nodes and text, never parsed as HTML:
// file names and URLs come from users, feeds and other sites.

export const KIND_SYMBOLS: Record<string, string> = { audio: '♪', video: '▶', link: '↗' };
const NO_BREAK_SPACE = '\u00a0';

export function buildChip(file: InputFile, label: string, number: number): HTMLElement {
  const chip = document.createElement('span');
  chip.className = 'mention-chip';
  chip.contentEditable = 'false';
  chip.dataset.kind = file.kind;
  chip.dataset.number = String(number);
  if (file.kind === 'image') {
    const thumbnail = document.createElement('img');
    thumbnail.className = 'mention-thumb';
    thumbnail.alt = '';
    thumbnail.src = file.url;
    chip.append(thumbnail);
  } else {
    const symbol = document.createElement('span');
    symbol.className = 'mention-symbol';
    symbol.textContent = KIND_SYMBOLS[file.kind] ?? KIND_SYMBOLS.link;
    chip.append(symbol);
  }
  chip.append(document.createTextNode(`@${label}`));
  return chip;
}

// What the area shows, as text: chips give their "@" label.
export function areaText(area: HTMLElement): string {
  return area.innerText ?? area.textContent ?? '';
}

// Replaces what the area holds by text and chips, in order.
export function setAreaContent(area: HTMLElement, content: Array<string | HTMLElement>): void {
  area.replaceChildren(...content.map((piece) => (typeof piece === 'string' ? document.createTextNode(piece) : piece)));
}

export function rangeInside(area: HTMLElement): Range | null {
  const selection = window.getSelection();
  if (!selection || selection.rangeCount === 0) return null;
  const range = selection.getRangeAt(0);
  return area.contains(range.startContainer) ? range.cloneRange() : null;
}

function placeCaretAfter(node: Node): void {
  const selection = window.getSelection();
  if (!selection) return;
  const range = document.createRange();
  range.setStartAfter(node);
  range.collapse(true);
  selection.removeAllRanges();
  selection.addRange(range);
}

export function placeCaretAtEnd(area: HTMLElement): void {
  const selection = window.getSelection();
  if (!selection) return;
  selection.removeAllRanges();
  selection.addRange(rangeAtEnd(area));
}

function rangeAtEnd(area: HTMLElement): Range {
  const range = document.createRange();
  range.selectNodeContents(area);
  range.collapse(false);
  return range;
}

// True when the caret sits in text whose part before it ends with "@".
export function caretAfterAt(range: Range | null): boolean {
  if (!range || !range.collapsed || range.startContainer.nodeType !== Node.TEXT_NODE) return false;
  const before = (range.startContainer.textContent ?? '').slice(0, range.startOffset);
  return before.endsWith('@');
}

// Inserts a chip and a no-break space at the range (the end of the area when
// the range lies outside it), removing an "@" typed just before it, and puts
// the caret after them.
export function insertChip(area: HTMLElement, range: Range | null, chip: HTMLElement, removeTypedAt: boolean): void {
  const target = range && area.contains(range.startContainer) ? range : rangeAtEnd(area);
  if (removeTypedAt && caretAfterAt(target)) {
    const text = target.startContainer as Text;
    const offset = target.startOffset;
    text.deleteData(offset - 1, 1);
    target.setStart(text, offset - 1);
    target.collapse(true);
  }
  const space = document.createTextNode(NO_BREAK_SPACE);
  target.insertNode(space);
  target.insertNode(chip);
  placeCaretAfter(space);
}

// Plain text at the caret, through the editing command where the browser
// has it, so that undo keeps working.
export function insertPlainText(area: HTMLElement, text: string): void {
  if (document.queryCommandSupported?.('insertText') && document.execCommand('insertText', false, text)) return;
  const range = rangeInside(area) ?? rangeAtEnd(area);
  range.deleteContents();
  const node = document.createTextNode(text);
  range.insertNode(node);
  placeCaretAfter(node);
}

export function insertLineBreak(area: HTMLElement): void {
  if (document.queryCommandSupported?.('insertLineBreak') && document.execCommand('insertLineBreak')) return;
  insertPlainText(area, '\n');
}
