import { invokeLocalRequired } from '../../shared/bridge/command_calls';
import { compressImageForUpload, uploadInputFile, type UploadedFile } from '../../shared/bridge/upload';

// The poster chat's own calls; the poster itself comes through generation.

// A reference image the user picked, shrunk and uploaded.
export async function uploadReferenceImage(file: File, errorText: string): Promise<UploadedFile> {
  return uploadInputFile(await compressImageForUpload(file), errorText);
}

export async function showDebugLog(): Promise<void> {
  await invokeLocalRequired('open_debug_log');
}
