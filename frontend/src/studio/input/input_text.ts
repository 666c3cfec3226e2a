import type { InputFile } from '../../shared/workflow_snapshot';
import { isVideoType, kindNumber, webAddressOf } from './input_files';

const TAG_KEYS = { image: 'imageTag', audio: 'audioTag', video: 'videoTag', link: 'linkTag' } as const;
export type TagKey = (typeof TAG_KEYS)[keyof typeof TAG_KEYS];

export function tagKeyOf(kind: string): TagKey {
  return TAG_KEYS[kind as keyof typeof TAG_KEYS] ?? 'linkTag';
}

// "图片2": the kind's word and the file's number among its kind.
export function tagLabel(file: InputFile, files: InputFile[], translate: (key: TagKey) => string): string {
  return `${translate(tagKeyOf(file.kind))}${kindNumber(file, files)}`;
}

// How a reference line points at its file: by its web address, else by its
// name, so that the text never spells out a local file's path.
type Pointer = (file: InputFile) => string;
const gatewayPointer: Pointer = (file) => webAddressOf(file) ?? file.name ?? '';
// Earlier submits pointed at every file by its address, local ones included.
const storedAddressPointer: Pointer = (file) => file.url;

// The reference sections of a submit: videos, links and, for a type that
// does not take audio as audio, the audio files; empty when there are none.
function referenceSections(
  files: InputFile[],
  contentType: string,
  translate: (key: TagKey) => string,
  pointer: Pointer = gatewayPointer,
): string {
  const section = (title: string, kind: string) => {
    const lines = files
      .filter((file) => file.kind === kind)
      .map((file) => `@${tagLabel(file, files, translate)} ${pointer(file)}`.trimEnd());
    return lines.length === 0 ? '' : `${title}\n${lines.join('\n')}`;
  };
  return [
    section('参考视频：', 'video'),
    section('参考链接：', 'link'),
    isVideoType(contentType) ? '' : section('参考音频：', 'audio'),
  ]
    .filter((text) => text !== '')
    .join('\n\n');
}

// The prompt with the reference sections appended.
export function finalInputText(
  text: string,
  files: InputFile[],
  contentType: string,
  translate: (key: TagKey) => string,
): string {
  const sections = referenceSections(files, contentType, translate);
  if (sections === '') return text;
  return `${text}\n\n${sections}`.trim();
}

// A piece of what the composer shows: text, or the chip of an attachment.
export type ComposerPiece = string | InputFile;

function escapeRegExp(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

// The text without the sections a submit appended to it, or null when it
// does not end with them.
function withoutAppended(text: string, sections: string): string | null {
  if (sections === '') return null;
  if (text === sections) return '';
  return text.endsWith(`\n\n${sections}`) ? text.slice(0, -(sections.length + 2)) : null;
}

// A stored prompt as step 1 shows it again: the reference sections a submit
// appended go (the next submit appends them anew), each "@" mention of an
// attachment becomes its chip, and an attachment the text no longer
// mentions gets its chip at the end, so that all that will be sent shows.
export function composerPieces(
  stored: string,
  files: InputFile[],
  contentType: string,
  translate: (key: TagKey) => string,
): ComposerPiece[] {
  let text =
    [gatewayPointer, storedAddressPointer]
      .map((pointer) => withoutAppended(stored, referenceSections(files, contentType, translate, pointer)))
      .find((rest) => rest !== null) ?? stored;
  const byMention = new Map(files.map((file) => [`@${tagLabel(file, files, translate)}`, file]));
  const pieces: ComposerPiece[] = [];
  const shown = new Set<InputFile>();
  if (byMention.size > 0) {
    // Longest first, and never the front of a longer number ("@Image1" of "@Image12").
    const mentions = [...byMention.keys()].sort((a, b) => b.length - a.length).map(escapeRegExp);
    const pattern = new RegExp(`(${mentions.join('|')})(?![0-9])`, 'g');
    let start = 0;
    for (const match of text.matchAll(pattern)) {
      const file = byMention.get(match[0]);
      if (!file) continue;
      if (match.index > start) pieces.push(text.slice(start, match.index));
      pieces.push(file);
      shown.add(file);
      start = match.index + match[0].length;
    }
    text = text.slice(start);
  }
  if (text !== '') pieces.push(text);
  for (const file of files) if (!shown.has(file)) pieces.push(file, '\u00a0');
  return pieces;
}
