import { apiFetch, jsonRequestHeaders } from '../../shared/bridge/request_helpers';
import { compressImageForUpload, uploadInputFile, type UploadedFile } from '../../shared/bridge/upload';
import { ensureOk } from '../../shared/errors/user_message';
import type { OutlineData } from '../../shared/workflow_snapshot';

// Step 1's calls: the native commands inside the shell, the web backend
// outside it. Loaded with the attachments and the submit, not with the step.

// A chosen file uploaded, an image shrunk first; with the file that was sent.
export async function uploadAttachmentFile(file: File, image: boolean, errorText: string): Promise<{ sent: File; uploaded: UploadedFile }> {
  const sent = image ? await compressImageForUpload(file) : file;
  return { sent, uploaded: await uploadInputFile(sent, errorText) };
}

// The web backend's outline task at its path; the outline as the backend made it.
export async function requestWebOutlineTask(path: string, body: Record<string, unknown>, signal?: AbortSignal): Promise<OutlineData | undefined> {
  const response = await apiFetch(path, {
    method: 'POST',
    headers: jsonRequestHeaders(),
    body: JSON.stringify(body),
    signal,
  });
  await ensureOk(response, `Outline task failed: ${response.status}`);
  const answer = (await response.json()) as { outline?: OutlineData };
  return answer?.outline ?? undefined;
}
