import { getVideoDownloadTask } from './api';
import type { VideoTask } from '../shared/bridge/video_tasks';

export const POLL_ROUNDS = 240;
export const POLL_INTERVAL_MS = 2000;

const wait = (ms: number) => new Promise((done) => setTimeout(done, ms));

function isFinal(task: VideoTask | null): task is VideoTask {
  return task !== null && (task.status === 'completed' || task.status === 'failed');
}

// Follows a task of the web backend until it completes or fails; the desktop
// commands answer finished tasks, so inside the shell this never runs.
export async function pollVideoTask(id: string, onTask: (task: VideoTask) => void, timeoutText: string): Promise<VideoTask> {
  for (let round = 0; round < POLL_ROUNDS; round += 1) {
    await wait(POLL_INTERVAL_MS);
    const task = await getVideoDownloadTask(id);
    if (task) onTask(task);
    if (isFinal(task)) return task;
  }
  throw new Error(timeoutText);
}
