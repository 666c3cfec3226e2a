import type { SubtitleLine } from '../shared/bridge/commands/video';

export type SubtitleEntry = string | Partial<Pick<SubtitleLine, 'text'>>;

// The subtitle lines as one text; an entry may also be a plain text.
export function subtitleText(subtitles: readonly SubtitleEntry[] | null | undefined): string {
  return (subtitles ?? [])
    .map((entry) => (typeof entry === 'string' ? entry : typeof entry?.text === 'string' ? entry.text : ''))
    .filter((text) => text !== '')
    .join('\n');
}
