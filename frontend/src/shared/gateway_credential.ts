import { readStored } from './storage';

export const GATEWAY_KEY_STORAGE = 'tessellarium_gateway_access_key';

// The user's gateway credential, sent as `accessKey` in the requests that
// reach the gateway; the empty text until one is stored.
export function gatewayAccessKey(): string {
  return readStored(GATEWAY_KEY_STORAGE)?.trim() ?? '';
}
