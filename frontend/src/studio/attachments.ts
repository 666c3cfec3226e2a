import { compressImageForUpload, uploadInputFile } from '../shared/bridge/upload';
import { toUserMessage } from '../shared/errors/user_message';
import { safeWebUrl } from '../shared/ui/safe_url';
import type { InputFile } from '../shared/workflow_snapshot';
import { kindOfMimeType, kindOfUrl, newInputFileId } from './input_files';

// Each refusal or failure is reported through the given alert; the answer
// is the attachment, or null.

export async function uploadAttachment(
  file: File,
  videoType: boolean,
  imageOnlyText: string,
  alert: (message: string) => void,
): Promise<InputFile | null> {
  const kind = kindOfMimeType(file.type);
  if (!videoType && kind !== 'image') {
    alert(toUserMessage(new Error(imageOnlyText), imageOnlyText));
    return null;
  }
  const errorText = `上传文件 ${file.name} 失败`;
  try {
    const prepared = kind === 'image' ? await compressImageForUpload(file) : file;
    const uploaded = await uploadInputFile(prepared, errorText);
    return {
      id: newInputFileId(),
      kind,
      url: uploaded.url,
      ...(uploaded.path && { path: uploaded.path }),
      name: prepared.name,
      mimeType: prepared.type,
      source: 'upload',
    };
  } catch (error) {
    console.error('上传失败:', error);
    alert(toUserMessage(error, errorText));
    return null;
  }
}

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
