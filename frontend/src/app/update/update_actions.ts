import i18next from 'i18next';
import type { FrameStore } from '../frame_store';
import { checkUpdateAvailability, installUpdateAndRelaunch, type UpdateCheckResult } from './update_shell';

// An error object says what failed; the shell's updater rejects with a bare
// text, which the fallback stands for.
function updateFailureText(reason: unknown, fallbackKey: string): string {
  return reason instanceof Error ? reason.message : i18next.t(fallbackKey);
}

// A check from the start-up (silent: nothing is said unless a release is
// found) or from the settings card.
export async function runUpdateCheck(
  frame: FrameStore,
  { silent = false }: { silent?: boolean } = {},
): Promise<UpdateCheckResult | null> {
  frame.setState(silent ? { checkingUpdate: true } : { checkingUpdate: true, updateMessage: '' });
  try {
    const result = await checkUpdateAvailability();
    if (result?.available) {
      frame.setState({ updateInfo: result, updateMessage: '' });
      return result;
    }
    frame.setState(silent ? { updateInfo: null } : { updateInfo: null, updateMessage: i18next.t('updateAlreadyLatest') });
    return result;
  } catch (reason) {
    if (!silent) frame.setState({ updateMessage: updateFailureText(reason, 'updateCheckFailed') });
    return null;
  } finally {
    frame.setState({ checkingUpdate: false });
  }
}

// Downloads and installs the offered release; on success the shell restarts
// the program, so the buttons stay disabled until then.
export async function startUpdateInstall(frame: FrameStore): Promise<void> {
  const update = frame.getState().updateInfo?.update;
  if (!update) {
    frame.setState({ updateMessage: i18next.t('updatePackageNotReady') });
    return;
  }
  frame.setState({ installingUpdate: true, updateMessage: '', updateProgress: '' });
  try {
    await installUpdateAndRelaunch(update, (event) => {
      frame.setState({ updateProgress: i18next.t(event.event === 'Finished' ? 'updateInstalling' : 'updateDownloading') });
    });
  } catch (reason) {
    frame.setState({
      updateMessage: updateFailureText(reason, 'updateInstallFailed'),
      updateProgress: '',
      installingUpdate: false,
    });
  }
}
