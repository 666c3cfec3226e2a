import { getDeviceId } from '../shared/bridge/request_helpers';

// The frame's call at start-up: the shell's device id, stored for the
// requests that name the device.
export async function settleDeviceId(): Promise<void> {
  await getDeviceId();
}
