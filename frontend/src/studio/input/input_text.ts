import type { InputFile } from '../../shared/workflow_snapshot';
import { isVideoType, kindNumber } from './input_files';

const TAG_KEYS = { image: 'imageTag', audio: 'audioTag', video: 'videoTag', link: 'linkTag' } as const;
export type TagKey = (typeof TAG_KEYS)[keyof typeof TAG_KEYS];

export function tagKeyOf(kind: string): TagKey {
  return TAG_KEYS[kind as keyof typeof TAG_KEYS] ?? 'linkTag';
}

// "图片2": the kind's word and the file's number among its kind.
export function tagLabel(file: InputFile, files: InputFile[], translate: (key: TagKey) => string): string {
  return `${translate(tagKeyOf(file.kind))}${kindNumber(file, files)}`;
}

// The prompt with the reference sections appended: videos, links and, for a
// type that does not take audio as audio, the audio files.
export function finalInputText(
  text: string,
  files: InputFile[],
  contentType: string,
  translate: (key: TagKey) => string,
): string {
  const section = (title: string, kind: string) => {
    const lines = files
      .filter((file) => file.kind === kind)
      .map((file) => `@${tagLabel(file, files, translate)} ${file.url}`);
    return lines.length === 0 ? '' : `${title}\n${lines.join('\n')}`;
  };
  const sections = [
    section('参考视频：', 'video'),
    section('参考链接：', 'link'),
    isVideoType(contentType) ? '' : section('参考音频：', 'audio'),
  ].filter((text) => text !== '');
  if (sections.length === 0) return text;
  return `${text}\n\n${sections.join('\n\n')}`.trim();
}
