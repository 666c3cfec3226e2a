import i18next from 'i18next';
import { readStored, removeStored, writeStored } from './storage';

export const GATEWAY_KEY_STORAGE = 'tessellarium_gateway_access_key';

// The stored credential, the empty text when none is saved.
export function storedGatewayAccessKey(): string {
  return readStored(GATEWAY_KEY_STORAGE)?.trim() ?? '';
}

// Answers false when the value could not be stored; a blank value clears.
export function saveGatewayAccessKey(value: string): boolean {
  const key = value.trim();
  if (key === '') {
    removeStored(GATEWAY_KEY_STORAGE);
    return true;
  }
  return writeStored(GATEWAY_KEY_STORAGE, key);
}

export function clearGatewayAccessKey(): void {
  removeStored(GATEWAY_KEY_STORAGE);
}

// The user's gateway credential, sent as `accessKey` in the requests that
// reach the gateway. With none saved no such request may leave: an empty
// bearer only earns the gateway's refusal, so the caller is stopped with
// the text that says where to set it.
export function gatewayAccessKey(): string {
  const key = storedGatewayAccessKey();
  if (key === '') throw new Error(i18next.t('gatewayKeyMissing'));
  return key;
}
