import { toUserMessage } from '../../shared/errors/user_message';
import type { InputFile } from '../../shared/workflow_snapshot';
import { uploadAttachmentFile } from './api';
import { kindOfMimeType, newInputFileId } from './input_files';

// A chosen file as an attachment, uploaded (an image shrunk first). Apart
// from the link attachments, so that it loads when the first file is chosen
// rather than with the first screen. Each refusal or failure is reported
// through the given alert; the answer is the attachment, or null.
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
    const { sent: prepared, uploaded } = await uploadAttachmentFile(file, kind === 'image', errorText);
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
