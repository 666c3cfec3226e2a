import { isWebUrl } from '../../shared/bridge/file_sources';
import type { InputFile } from '../../shared/workflow_snapshot';

export type AttachmentKind = 'image' | 'audio' | 'video' | 'link';

export const VIDEO_TYPES = ['content_video', 'short_drama'];

export function isVideoType(contentType: string): boolean {
  return VIDEO_TYPES.includes(contentType);
}

function randomBase36(length: number): string {
  let text = '';
  while (text.length < length) text += Math.random().toString(36).slice(2);
  return text.slice(0, length);
}

export function newInputFileId(): string {
  return `input-file-${Date.now()}-${randomBase36(6)}`;
}

export function newOutlineTaskId(): string {
  return `outline-${Date.now()}-${randomBase36(6)}`;
}

export function kindOfMimeType(mimeType: string): AttachmentKind {
  if (mimeType.startsWith('audio/')) return 'audio';
  if (mimeType.startsWith('video/')) return 'video';
  return 'image';
}

const URL_KINDS: Array<[AttachmentKind, string[]]> = [
  ['image', ['.png', '.jpg', '.jpeg', '.webp', '.gif', '.avif', '.bmp', '.svg']],
  ['audio', ['.mp3', '.wav', '.m4a', '.aac', '.ogg', '.flac']],
  ['video', ['.mp4', '.mov', '.webm', '.mkv', '.m4v', '.avi']],
];

// The kind a link points at, guessed from the end of its path.
export function kindOfUrl(url: string): AttachmentKind {
  const path = url.split('?')[0].toLowerCase();
  return URL_KINDS.find(([, endings]) => endings.some((ending) => path.endsWith(ending)))?.[0] ?? 'link';
}

// The attachments step 1 opens with: the store's files, else files made
// from its plain URL lists.
export function initialFiles(files: InputFile[], images: string[], audios: string[]): InputFile[] {
  if (files.length > 0) return files;
  return [
    ...images.map((url, position) => ({ id: `initial-image-${position}-${url}`, kind: 'image', url, source: 'url' })),
    ...audios.map((url, position) => ({ id: `initial-audio-${position}-${url}`, kind: 'audio', url, source: 'url' })),
  ];
}

// The number of a file among the files of its kind, from 1.
export function kindNumber(file: InputFile, files: InputFile[]): number {
  const position = files.indexOf(file);
  const earlier = position < 0 ? files : files.slice(0, position);
  return earlier.filter((other) => other.kind === file.kind).length + 1;
}

export function urlsOf(files: InputFile[], kind: AttachmentKind): string[] {
  return files.filter((file) => file.kind === kind).map((file) => file.url);
}

// Where the gateway may fetch an attachment: a web address, never the asset
// URL of a local file, which spells out the file's path.
export function webAddressOf(file: InputFile): string | undefined {
  return [file.remoteUrl, file.url].find((address) => address !== undefined && isWebUrl(address));
}
