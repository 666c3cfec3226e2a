import { invokeLocalRequired } from '../../shared/bridge/command_calls';
import type { GenerateImageAssetRequest } from '../../shared/bridge/commands/generation';
import { withWebviewUrl } from '../../shared/bridge/file_sources';
import { DEVICE_ID_KEY, apiFetch, jsonRequestHeaders, requestHeaders } from '../../shared/bridge/request_helpers';
import { compressImageForUpload, uploadInputFile, type UploadedFile } from '../../shared/bridge/upload';
import { ensureOk } from '../../shared/errors/user_message';
import { gatewayAccessKey } from '../../shared/gateway_credential';
import { readStored } from '../../shared/storage';
import type { OutlineData } from '../../shared/workflow_snapshot';

// Step 2's calls: the native commands inside the shell, the web backend
// outside it.

export interface DrawnImage {
  url: string;
  path?: string;
}

// One image drawn by the native command with the gateway's credentials, at
// an address the page can show; null when the answer names no image.
export async function drawImageAsset(request: Omit<GenerateImageAssetRequest, 'accessKey' | 'deviceId'>): Promise<DrawnImage | null> {
  const answer = await invokeLocalRequired('generate_image_asset', {
    request: { accessKey: gatewayAccessKey(), deviceId: readStored(DEVICE_ID_KEY) ?? '', ...request },
  });
  if (!answer?.url) return null;
  return { url: withWebviewUrl({ url: answer.url, path: answer.path }).url || answer.url, path: answer.path };
}

// The web backend's image of one outline entry; empty when it named none.
export async function drawWebAssetImage(body: Record<string, unknown>): Promise<string> {
  const response = await apiFetch('/api/generate/asset_image', {
    method: 'POST',
    headers: jsonRequestHeaders(),
    body: JSON.stringify(body),
  });
  await ensureOk(response, 'Failed to generate image');
  const answer = (await response.json()) as { url?: unknown };
  return typeof answer.url === 'string' ? answer.url : '';
}

export interface GenerateTaskResult {
  index?: number;
  url?: string;
  status?: string;
  error?: string;
}

export interface GenerateTask {
  status?: string;
  error?: string;
  results?: GenerateTaskResult[];
}

// The web backend's generation task for some items of an outline.
export async function submitWebGenerateTask(body: Record<string, unknown>, failedText: string): Promise<string | undefined> {
  const response = await apiFetch('/api/generate', {
    method: 'POST',
    headers: jsonRequestHeaders(),
    body: JSON.stringify(body),
  });
  await ensureOk(response, failedText);
  return ((await response.json()) as { task_id?: string }).task_id;
}

export async function webGenerateTask(taskId: string, failedText: string): Promise<GenerateTask> {
  const response = await apiFetch(`/api/generate/status/${encodeURIComponent(taskId)}`, { headers: requestHeaders() });
  await ensureOk(response, failedText);
  return (await response.json()) as GenerateTask;
}

// The web backend's outline task, as it reports it while it runs.
export interface OutlineTaskStatus {
  status?: string;
  outline?: OutlineData;
  error?: unknown;
  total_pages?: number;
  completed_pages?: number;
  model_overrides?: OutlineData['model_overrides'];
}

export async function webOutlineTask(taskId: string): Promise<OutlineTaskStatus> {
  const response = await apiFetch(`/api/outline/status/${encodeURIComponent(taskId)}`, { headers: requestHeaders() });
  await ensureOk(response, 'Outline status failed');
  return (await response.json()) as OutlineTaskStatus;
}

export async function cancelWebOutlineTask(taskId: string): Promise<void> {
  await apiFetch(`/api/outline/cancel/${encodeURIComponent(taskId)}`, { method: 'POST', headers: requestHeaders() });
}

export interface Storyboards {
  scenes?: OutlineData['scenes'];
  model_overrides?: OutlineData['model_overrides'];
}

// A short drama's storyboards, made by the web backend from its world.
export async function requestWebStoryboards(body: Record<string, unknown>): Promise<Storyboards> {
  const response = await apiFetch('/api/outline', {
    method: 'POST',
    headers: jsonRequestHeaders(),
    body: JSON.stringify({ ...body, short_drama_step: 'storyboards' }),
  });
  // No fallback of its own: the control that asked shows its text.
  await ensureOk(response, '');
  return (await response.json()) as Storyboards;
}

// A picked image, shrunk and uploaded.
export async function uploadImage(file: File, errorText: string): Promise<UploadedFile> {
  return uploadInputFile(await compressImageForUpload(file), errorText);
}

// The image at `url`, fetched by the page.
export async function fetchImage(url: string): Promise<Blob> {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`HTTP ${String(response.status)}`);
  return response.blob();
}

