import { invokeLocalRequired } from '../../shared/bridge/command_calls';
import type { UploadAssetToR2Request } from '../../shared/bridge/commands/library';
import { DEVICE_ID_KEY } from '../../shared/bridge/request_helpers';
import { gatewayAccessKey } from '../../shared/gateway_credential';
import { readStored } from '../../shared/storage';

// Step 4's calls: the upload of a local file for a public URL, and the hand
// over to the local publishing service.

export function uploadForPublish(request: Omit<UploadAssetToR2Request, 'accessKey' | 'deviceId'>) {
  return invokeLocalRequired('upload_asset_to_r2', {
    request: { accessKey: gatewayAccessKey(), deviceId: readStored(DEVICE_ID_KEY) ?? '', ...request },
  });
}

// The service's answer as status and text.
export async function postToPublishService(origin: string, curlCommand: string): Promise<{ status: number; ok: boolean; text: string }> {
  const response = await fetch(`${origin}/api/publish`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ curl_command: curlCommand }),
  });
  return { status: response.status, ok: response.ok, text: await response.text() };
}
