import { safeWebUrl } from '../../shared/ui/safe_url';
import type { InputFile } from '../../shared/workflow_snapshot';
import { kindOfUrl, newInputFileId } from './input_files';

export type LinkOutcome = { file: InputFile } | { refused: 'scheme' | 'kind' };

// A link attachment: http and https only; audio and video links only for
// the video types.
export function linkAttachment(text: string, videoType: boolean): LinkOutcome {
  const url = text.trim();
  if (safeWebUrl(url) === null) return { refused: 'scheme' };
  const kind = kindOfUrl(url);
  if (!videoType && (kind === 'audio' || kind === 'video')) return { refused: 'kind' };
  return { file: { id: newInputFileId(), kind, url, source: 'url' } };
}
