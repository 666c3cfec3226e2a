import { invokeLocalOnly, invokeLocalRequired } from '../../shared/bridge/command_calls';
import type { GenerateImageAssetRequest, GenerateVideoAssetRequest } from '../../shared/bridge/commands/generation';
import { desktopBridge } from '../../shared/bridge/desktop_bridge';
import { DEVICE_ID_KEY, apiFetch, jsonRequestHeaders, requestHeaders } from '../../shared/bridge/request_helpers';
import { ApiError, apiErrorFromResponse, ensureOk } from '../../shared/errors/user_message';
import { gatewayAccessKey } from '../../shared/gateway_credential';
import { readStored } from '../../shared/storage';
import type { ModelOverrides, OutlineData, WorkflowSnapshot } from '../../shared/workflow_snapshot';

// Step 3's calls: the native commands inside the shell, the web backend
// outside it.

type WithoutCredentials<T> = Omit<T, 'accessKey' | 'deviceId' | 'modelOverrides'>;

function credentials(overrides: ModelOverrides) {
  return {
    accessKey: gatewayAccessKey(),
    deviceId: readStored(DEVICE_ID_KEY) ?? '',
    ...(Object.keys(overrides).length > 0 && { modelOverrides: overrides as Record<string, string> }),
  };
}

export function generateImageAsset(request: WithoutCredentials<GenerateImageAssetRequest>, overrides: ModelOverrides) {
  return invokeLocalRequired('generate_image_asset', { request: { ...credentials(overrides), ...request } });
}

export function generateVideoAsset(request: WithoutCredentials<GenerateVideoAssetRequest>, overrides: ModelOverrides) {
  return invokeLocalRequired('generate_video_asset', { request: { ...credentials(overrides), ...request } });
}

// The library's clean-up of a deleted record, asked for a record that was
// never stored: the files only `snapshot` refers to go.
export async function deleteUnreferencedMedia(snapshot: Partial<WorkflowSnapshot>, remainingSnapshots: unknown[]): Promise<void> {
  await invokeLocalOnly('db_delete_history', {
    request: { id: `dropped-${Date.now()}`, snapshot, remainingSnapshots },
  });
}

export function isDesktop(): Promise<boolean> {
  return desktopBridge.isDesktopRuntime();
}

// The merged clip the shell made, or null when it made none.
export function mergeVideos(inputs: string[], replaces?: string) {
  return desktopBridge.mergeVideos(inputs, replaces);
}

// The bridge's download: the system opens a local file, the system browser
// a web address.
export function downloadFile(address: string, name: string): Promise<void> {
  return desktopBridge.downloadFile(address, name);
}

// The web backend's copy of one remote file.
export async function webDownload(address: string, name: string): Promise<Blob> {
  const query = new URLSearchParams({ url: address, filename: name });
  const response = await apiFetch(`/api/generate/download?${query.toString()}`, { headers: requestHeaders() });
  if (!response.ok) throw new Error('Download failed');
  return response.blob();
}

// The web backend's archive of the assets and text files.
export async function webZipDownload(body: Record<string, unknown>): Promise<Blob> {
  const response = await apiFetch('/api/generate/download_zip', {
    method: 'POST',
    headers: jsonRequestHeaders(),
    body: JSON.stringify(body),
  });
  if (!response.ok) throw new Error('Zip download failed');
  return response.blob();
}

// The web backend's copy stream; rejects with `failedText` (or the
// backend's own) when it does not answer with one.
export async function webCopyStream(
  outline: OutlineData,
  overrides: ModelOverrides,
  signal: AbortSignal,
  failedText: string,
): Promise<ReadableStream<Uint8Array>> {
  const response = await apiFetch('/api/generate/article', {
    method: 'POST',
    headers: jsonRequestHeaders(),
    body: JSON.stringify({ outline, ...(Object.keys(overrides).length > 0 && { model_overrides: overrides }) }),
    signal,
  });
  if (!response.ok) throw await apiErrorFromResponse(response, failedText);
  if (!response.body) throw new Error(failedText);
  return response.body;
}

export interface TaskResult {
  index?: number;
  url?: string;
  status?: string;
  error?: string;
}

export interface TaskStatus {
  status?: string;
  results?: TaskResult[];
  error?: string;
}

// The web backend's generation task for the requested items; its id.
export async function postWebTask(body: Record<string, unknown>): Promise<string> {
  const response = await apiFetch('/api/generate', {
    method: 'POST',
    headers: jsonRequestHeaders(),
    body: JSON.stringify(body),
  });
  await ensureOk(response, 'Generation Error');
  return String(((await response.json()) as { task_id?: unknown }).task_id ?? '');
}

export async function postWebTaskCancel(taskId: string): Promise<void> {
  const response = await apiFetch(`/api/generate/cancel/${encodeURIComponent(taskId)}`, { method: 'POST', headers: requestHeaders() });
  if (!response.ok) throw await apiErrorFromResponse(response, 'Cancel failed');
}

export async function webTaskStatus(taskId: string): Promise<TaskStatus> {
  const response = await apiFetch(`/api/generate/status/${encodeURIComponent(taskId)}`);
  if (!response.ok) throw new ApiError('Status failed', response.status, null);
  return (await response.json()) as TaskStatus;
}

// The app's own cached file at `address` as a data URL, or null when it is
// larger than `maxBytes` or cannot be read.
export async function cachedFileDataUrl(address: string, maxBytes: number): Promise<string | null> {
  const response = await fetch(address);
  if (!response.ok || Number(response.headers.get('content-length') ?? 0) > maxBytes) return null;
  const blob = await response.blob();
  if (blob.size > maxBytes) return null;
  return new Promise((resolve) => {
    const reader = new FileReader();
    reader.onload = () => resolve(typeof reader.result === 'string' ? reader.result : null);
    reader.onerror = () => resolve(null);
    reader.readAsDataURL(blob);
  });
}
