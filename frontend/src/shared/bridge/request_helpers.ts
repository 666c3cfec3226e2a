import { readStored, writeStored } from '../storage';
import { invokeLocalOnly } from './command_calls';
import { isWebUrl } from './file_sources';

export const DEVICE_ID_KEY = 'app_device_id';

export function requestHeaders(): Record<string, string> {
  return { 'x-device-id': readStored(DEVICE_ID_KEY) ?? '' };
}

export function jsonRequestHeaders(): Record<string, string> {
  return { ...requestHeaders(), 'Content-Type': 'application/json' };
}

export function apiFetch(input: string | Request, options?: RequestInit): Promise<Response> {
  if (typeof input !== 'string') return fetch(input, options);
  const target = isWebUrl(input) || input.startsWith('/') ? input : `/${input}`;
  return fetch(target, options);
}

function randomIdentifier(): string {
  if (typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function') return crypto.randomUUID();
  return Math.random().toString(36).slice(2) + Date.now().toString(36);
}

export async function getDeviceId(): Promise<string> {
  const stored = readStored(DEVICE_ID_KEY)?.trim() ?? '';
  const answer = await invokeLocalOnly('get_device_id', { preferred: stored || null });
  const native = typeof answer === 'string' ? answer.trim() : '';
  if (native) {
    writeStored(DEVICE_ID_KEY, native);
    return native;
  }
  if (stored) return stored;
  const fresh = randomIdentifier();
  writeStored(DEVICE_ID_KEY, fresh);
  return fresh;
}
