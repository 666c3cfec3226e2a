import { invokeIfDesktop } from '../../shared/bridge/command_calls';
import type { PosterAnswer } from '../../shared/bridge/commands/generation';
import { desktopBridge } from '../../shared/bridge/desktop_bridge';
import { apiFetch, DEVICE_ID_KEY } from '../../shared/bridge/request_helpers';
import { apiErrorFromResponse } from '../../shared/errors/user_message';
import { gatewayAccessKey } from '../../shared/gateway_credential';
import { readStored } from '../../shared/storage';
import type { ModelOverrides } from '../../shared/workflow_snapshot';
import type { PosterHistoryEntry } from './poster_messages';

// The poster's calls: the planning conversation and the bridge's download.

export interface PosterCall {
  sessionId: string;
  message: string;
  images: string[];
  aspectRatio: string;
  modelOverrides: ModelOverrides;
  history: PosterHistoryEntry[];
}

function hasEntries(overrides: ModelOverrides): boolean {
  return Object.keys(overrides).length > 0;
}

// One turn of the planning conversation: the native command inside the
// shell (whose failure comes back with the command's text), else the web
// backend, which keeps the conversation itself and gets no history.
export async function requestPoster(call: PosterCall, signal: AbortSignal): Promise<Partial<PosterAnswer>> {
  const deviceId = readStored(DEVICE_ID_KEY) ?? '';
  const local = await invokeIfDesktop('generate_poster', {
    request: {
      sessionId: call.sessionId,
      accessKey: gatewayAccessKey(),
      deviceId,
      message: call.message,
      ...(call.images.length > 0 && { images: call.images }),
      aspectRatio: call.aspectRatio,
      ...(hasEntries(call.modelOverrides) && { modelOverrides: call.modelOverrides }),
      history: call.history,
    },
  });
  if (local.available) return local.result;
  const response = await apiFetch('/api/poster/chat', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'x-device-id': deviceId },
    signal,
    body: JSON.stringify({
      session_id: call.sessionId,
      message: call.message,
      ...(call.images.length > 0 && { images: call.images }),
      aspect_ratio: call.aspectRatio,
      ...(hasEntries(call.modelOverrides) && { model_overrides: call.modelOverrides }),
    }),
  });
  if (!response.ok) throw await apiErrorFromResponse(response, `Request failed (${response.status})`);
  return (await response.json()) as Partial<PosterAnswer>;
}

// A poster's address handed to the bridge's download.
export function downloadPoster(url: string, fileName: string): Promise<void> {
  return desktopBridge.downloadFile(url, fileName);
}
